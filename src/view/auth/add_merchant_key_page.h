#pragma once

#include "providers/text_controller.h"

#include <QWidget>

class ConnectivityProvider;
class QPushButton;
class Ui;

// Asks for the merchant key and the server's host (base url), saves them and opens the login page
// for that key. The phone form differs in its base-url hint and in playing the button sound on Save.
class AddMerchantKeyPage : public QWidget
{
    Q_OBJECT
public:
    AddMerchantKeyPage(Ui& context, ConnectivityProvider& connectivity, QWidget* parent = nullptr);

    TextController merchantKeyController;
    TextController baseUrlController;

    // "Add merchant key": stores the trimmed key, the trimmed base url (the built-in default host
    // when it is empty) and the device identifier, then replaces this page with the login page.
    // An empty key is refused and nothing is stored.
    void save();
    QPushButton* saveButton() const { return m_saveButton; }
    bool isMobileForm() const { return m_mobile; }

protected:
    AddMerchantKeyPage(Ui& context, ConnectivityProvider& connectivity, bool mobile, QWidget* parent);
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Ui& m_context;
    const bool m_mobile;
    QWidget* m_card = nullptr;
    QPushButton* m_saveButton = nullptr;
};

class AddMerchantKeyPageMobile : public AddMerchantKeyPage
{
    Q_OBJECT
public:
    AddMerchantKeyPageMobile(Ui& context, ConnectivityProvider& connectivity, QWidget* parent = nullptr);
};
