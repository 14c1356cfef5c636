#pragma once

#include <QPixmap>
#include <QWidget>

#include <optional>

class QHBoxLayout;

// A list row of the printer pages: a leading icon (or its empty room), the printer's name with an optional subtitle,
// and a button at the right. A tap on the row outside the button reports tapped.
class PrinterRow : public QWidget
{
    Q_OBJECT
public:
    PrinterRow(
        const QPixmap& icon, const QString& title, const std::optional<QString>& subtitle, QWidget* parent = nullptr);

    void setTrailing(QWidget* widget);
    QString title() const { return m_title; }
    std::optional<QString> subtitle() const { return m_subtitle; }
    bool hasIcon() const { return m_hasIcon; }

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QHBoxLayout* m_layout;
    QString m_title;
    std::optional<QString> m_subtitle;
    bool m_hasIcon;
};
