/*
 * Makes the table pages by route name and gives them a way back. registerTableScreens() hands the
 * window one maker per name, each calling tableScreen(), and SystemBackPage funnels the shortcut
 * and the mouse button into systemBack().
 */
#include "view/tables/table_screens.h"

#include "providers/ui.h"
#include "view/main_window.h"
#include "view/tables/active_orders_page.h"
#include "view/tables/add_table_page.h"

#include <QMouseEvent>
#include <QShortcut>

using namespace Qt::StringLiterals;

QWidget* tableScreen(const TableScreens& screens, const Route& route)
{
    if (route.name == u"ActiveOrdersPage")
        return new ActiveOrdersPage(screens);
    if (route.name == u"ActiveOrdersPageMobile")
        return new ActiveOrdersPageMobile(screens);
    if (route.name == u"AddTablePage")
        return new AddTablePage(screens);
    return nullptr;
}

void registerTableScreens(const TableScreens& screens)
{
    // One heap copy serves the three makers and outlasts this call. It is freed on destroyed,
    // which QObject's destructor emits after QWidget's has deleted its child widgets.
    auto* kept = new TableScreens(screens);
    QObject::connect(&screens.window, &QObject::destroyed, [kept] { delete kept; });
    for (const QString& name : {u"ActiveOrdersPage"_s, u"ActiveOrdersPageMobile"_s, u"AddTablePage"_s})
        screens.window.registerScreen(name, [kept](const Route& route) { return tableScreen(*kept, route); });
}

SystemBackPage::SystemBackPage(MainWindow& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
    auto* back = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    // Anywhere in the window, as a system back would; only the page on top answers it.
    back->setContext(Qt::WindowShortcut);
    connect(back, &QShortcut::activated, this, &SystemBackPage::systemBack);
}

void SystemBackPage::systemBack()
{
    // Only the page on top goes back; a page under a dialog or another page does not.
    if (m_context.currentPage() != this || m_context.popupCount() > 0)
        return;
    // Asked only after the checks above, so a covered page's handler does no work of its own.
    if (onWillPop())
        m_context.pop();
}

void SystemBackPage::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::BackButton) {
        // Accepted, the release does not travel on to a parent widget.
        event->accept();
        systemBack();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
