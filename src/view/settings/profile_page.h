#pragma once

// The signed-in staff member: an initial in a grey disc, then name, type and email on a white card whose size
// follows the window's class.

#include <QWidget>

class ConnectivityProvider;
class QLabel;
class Ui;

class ProfilePage : public QWidget
{
    Q_OBJECT
public:
    ProfilePage(Ui& context, ConnectivityProvider& connectivity, QWidget* parent = nullptr);

    QWidget* card() const { return m_card; }
    QString avatarText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitCard();

    Ui& m_context;
    QWidget* m_card;
    QLabel* m_avatar;
    QWidget* m_topGap;
};

// The first character of name (a whole grapheme: a letter with its accents, an emoji) in upper case; empty for an
// empty name. The side menus' header shows the same.
QString avatarInitial(const QString& name);
