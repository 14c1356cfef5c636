#pragma once

// The one kind of dialog the cart's dialogs are made of: a white panel with corners rounded by 8 and a close
// icon in its top-right corner over the window's dimmed cover, kept a given distance from the window's edges.
// It is closed only by its handle: by its buttons, its close icon, or a tap outside where that is allowed.

#include "providers/ui.h"

#include <QFrame>

#include <functional>

class MainWindow;
class QVBoxLayout;

struct CartAlertOptions
{
    // A press on the cover beside the panel closes it.
    bool closeOnOutsideTap = true;
    // What the close icon runs instead of closing the dialog.
    std::function<void()> onClose;
    // The distance kept from the window's edges.
    int inset = 35;
    // The panel's width as a share of the window's width; 0 for the width its content asks.
    double widthShare = 0;
};

class CartAlertDialog : public QFrame
{
    Q_OBJECT
public:
    // Opens content in a panel named name on window; the window owns both from here on.
    static PopupHandle open(MainWindow& window, const QString& name, QWidget* content, CartAlertOptions options = {});

    // The panel of an open dialog, found by its handle, or nullptr.
    static CartAlertDialog* find(const MainWindow& window, PopupHandle handle);

    PopupHandle handle() const { return m_handle; }
    QWidget* content() const { return m_content; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CartAlertDialog(MainWindow& window, QWidget* content, CartAlertOptions options);
    void fitToWindow();

    MainWindow& m_window;
    QWidget* m_content;
    CartAlertOptions m_options;
    PopupHandle m_handle;
};
