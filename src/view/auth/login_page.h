#pragma once

#include "providers/text_controller.h"

#include <QWidget>

class LoginProvider;
class QLineEdit;
class QPushButton;
class QToolButton;
class Ui;

// Asks for the user name and password and signs in with the page's merchant key.
class LoginPage : public QWidget
{
    Q_OBJECT
public:
    LoginPage(Ui& context, LoginProvider& loginProvider, QString merchantKey, QWidget* parent = nullptr);

    // The merchant key the sign-in sends.
    const QString merchantKey;

    TextController usernameController;
    TextController passwordController;

    // "Login": refuses blank fields; otherwise puts up the loading popup and starts the sign-in.
    void submit();
    // The eye button: shows or hides the password.
    void togglePasswordVisible();
    // "Edit Merchant Key": the merchant-key page of the same form takes this page's place.
    void editMerchantKey();

    bool passwordVisible() const { return m_passwordVisible; }
    bool isMobileForm() const { return m_mobile; }
    QPushButton* loginButton() const { return m_loginButton; }
    QPushButton* editMerchantKeyButton() const { return m_editButton; }
    QToolButton* eyeButton() const { return m_eyeButton; }
    QLineEdit* passwordEdit() const { return m_passwordEdit; }

protected:
    LoginPage(Ui& context, LoginProvider& loginProvider, QString merchantKey, bool mobile, QWidget* parent);
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updatePasswordField();

    Ui& m_context;
    LoginProvider& m_loginProvider;
    const bool m_mobile;
    bool m_passwordVisible = false;
    QWidget* m_card = nullptr;
    QPushButton* m_loginButton = nullptr;
    QPushButton* m_editButton = nullptr;
    QToolButton* m_eyeButton = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
};

class LoginPageMobile : public LoginPage
{
    Q_OBJECT
public:
    LoginPageMobile(Ui& context, LoginProvider& loginProvider, QString merchantKey, QWidget* parent = nullptr);
};
