#pragma once

// The hospitality home: a top bar with the menu button and the online badge over the product area and
// the cart panel side by side; phone-wide, the phone product page alone. The form follows the window's
// width across 650. The home follows the connectivity while it is open and ends its own subscription
// when it closes.

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class HomeProducts;
class QToolButton;
struct CatalogueScreens;

// The home screens' menu button, three bars: the button sound, then onTap.
QToolButton* homeMenuButton(QWidget* context, std::function<void()> onTap);

// Loads the fonts the desktop home is drawn in ahead of it, one per turn of the event loop until
// done() answers true or context is gone: the start calls it on the thread that paints, while
// that thread waits for the boxes. A font engine belongs to the thread that loaded it, so no
// other thread can do this; between two fonts, what else waits for this thread goes on (the
// keyring's answer comes through its event loop).
void loadHomeFontsAhead(QObject* context, std::function<bool()> done);

class Homepage : public QWidget
{
    Q_OBJECT

public:
    Homepage(const CatalogueScreens& screens, bool fetchOnOpen, QWidget* parent = nullptr);
    ~Homepage() override;

    const bool fetchOnOpen;
    HomeProducts* products() const;
    // Where the cart panel goes; empty until the cart screens are built.
    QWidget* cartPanel() const { return m_cartPanel; }
    bool isPhoneForm() const { return m_phone; }

signals:
    // The menu button was tapped; the root opens the side menu over the home.
    void menuRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void buildBody();

    const CatalogueScreens& m_screens;
    QWidget* m_topBar = nullptr;
    QWidget* m_body = nullptr;
    QPointer<HomeProducts> m_products;
    QPointer<QWidget> m_cartPanel;
    bool m_phone = false;
    QMetaObject::Connection m_connectivitySubscription;
    QMetaObject::Connection m_bluetoothStatusSubscription;
};
