/*
 * Turns drags and wheel turns into a pull distance and runs the refresh step when a long enough
 * pull is let go. viewportEvent() and wheelEvent() feed setPull(), which sizes the header and
 * chooses between Idle, Pulling and Ready. release() then starts refresh() or folds the header.
 * runRefresh() awaits the step and sets the outcome, and m_fold leads back to Idle a second later.
 */
#include "view/orders/pull_to_refresh.h"

#include "view/common_helper.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <exception>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The header's height while a refresh runs and while it shows the outcome.
constexpr int headerHeight = 60;

QString stateText(PullToRefresh::State state)
{
    switch (state) {
    case PullToRefresh::State::Idle:
    case PullToRefresh::State::Pulling:
        return u"Pull to refresh"_s;
    case PullToRefresh::State::Ready:
        return u"Release ready"_s;
    case PullToRefresh::State::Refreshing:
        return u"Refreshing..."_s;
    case PullToRefresh::State::Succeeded:
        return u"Succeeded"_s;
    case PullToRefresh::State::Failed:
        return u"Failed"_s;
    }
    return {};
}

} // namespace

// The header is declared before the labels and so exists when they take it as parent. Until the
// first refresh, the time of creation stands as the last update.
PullToRefresh::PullToRefresh(QWidget* parent)
    : QScrollArea(parent)
    , m_lastUpdated(QTime::currentTime())
    , m_header(new QWidget(this))
    , m_status(new QLabel(m_header))
    , m_updated(new QLabel(m_header))
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_header->setObjectName(u"pullHeader"_s);
    auto* column = new QVBoxLayout(m_header);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(2);
    for (QLabel* label : {m_status, m_updated}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignHCenter);
        column->addWidget(label);
    }
    m_status->setFont(fontOf(15, 600));
    m_updated->setFont(fontOf(12));
    setTextColor(m_status, QColor(0xFF616161));
    setTextColor(m_updated, QColor(0xFF9E9E9E));
    m_header->hide();

    m_wheelRelease.setSingleShot(true);
    m_wheelRelease.setInterval(300ms);
    connect(&m_wheelRelease, &QTimer::timeout, this, [this] { release(); });
    m_fold.setSingleShot(true);
    m_fold.setInterval(1s);
    // Idle has to be set first: in an outcome state setPull() would keep the header at its full
    // height.
    connect(&m_fold, &QTimer::timeout, this, [this] {
        setState(State::Idle);
        setPull(0);
    });
    setState(State::Idle);
}

QString PullToRefresh::headerText() const
{
    return m_status->text();
}

QString PullToRefresh::lastUpdatedText() const
{
    return m_updated->text();
}

// Also true for content too short to scroll, where minimum and maximum are equal.
bool PullToRefresh::atTop() const
{
    return verticalScrollBar()->value() <= verticalScrollBar()->minimum();
}

// A pull of 50 shows 50 pixels and is Pulling, 80 is Ready, and 130 still shows only 100. While
// refreshing or showing an outcome, the height is fixed and the state is left alone.
void PullToRefresh::setPull(int distance)
{
    m_pull = qMax(0, distance);
    const int shown = m_state == State::Refreshing || m_state == State::Succeeded || m_state == State::Failed
        ? headerHeight
        : qMin(m_pull, triggerDistance + 30);
    // The margin moves the content down and frees the strip in which the header is placed.
    setViewportMargins(0, shown, 0, 0);
    m_header->setGeometry(0, 0, width(), shown);
    m_header->setVisible(shown > 0);
    if (m_state == State::Idle || m_state == State::Pulling || m_state == State::Ready) {
        if (m_pull == 0)
            setState(State::Idle);
        else
            setState(m_pull >= triggerDistance ? State::Ready : State::Pulling);
    }
}

void PullToRefresh::setState(State state)
{
    m_state = state;
    m_status->setText(stateText(state));
    m_updated->setText(u"Last updated at "_s + m_lastUpdated.toString(u"H:mm"_s));
}

// In the outcome states nothing happens here, as m_fold closes the header.
void PullToRefresh::release()
{
    m_dragging = false;
    if (m_state == State::Ready)
        refresh();
    else if (m_state == State::Pulling || m_state == State::Idle)
        setPull(0);
}

void PullToRefresh::refresh()
{
    if (m_state == State::Refreshing)
        return;
    // A timer still running from the previous outcome would set Idle in the middle of this
    // refresh.
    m_fold.stop();
    // The state goes first, so that setPull() takes the fixed height and does not choose a pulling
    // state.
    setState(State::Refreshing);
    setPull(headerHeight);
    runRefresh();
}

QCoro::Task<void> PullToRefresh::runRefresh()
{
    const QPointer<PullToRefresh> self(this);
    bool failed = false;
    try {
        // Without a step the refresh succeeds at once.
        if (m_onRefresh)
            co_await m_onRefresh();
    } catch (const std::exception& error) {
        qWarning().noquote() << "the refresh failed:" << QString::fromUtf8(error.what());
        failed = true;
    }
    // The list may have been destroyed during the wait, so no member is touched before this check.
    if (!self)
        co_return;
    // A failed refresh moves the time as well.
    m_lastUpdated = QTime::currentTime();
    setState(failed ? State::Failed : State::Succeeded);
    m_fold.start();
    emit refreshed();
}

bool PullToRefresh::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && m_state != State::Refreshing) {
            m_dragging = true;
            // Pointer position plus scroll value, so that subtracting a later position gives the
            // scroll value wanted. Pressed at 200 with the list at 50 this is 250: the pointer at
            // 150 scrolls to 100, at 290 it gives -40, a pull of 40.
            m_dragStartY = int(mouse->position().y()) + verticalScrollBar()->value();
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_dragging || !(mouse->buttons() & Qt::LeftButton))
            break;
        // Above the top the drag pulls the header down; below it the list scrolls with the pointer.
        const int offset = m_dragStartY - int(mouse->position().y());
        if (offset < 0) {
            verticalScrollBar()->setValue(verticalScrollBar()->minimum());
            setPull(-offset);
        } else {
            setPull(0);
            verticalScrollBar()->setValue(offset);
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            release();
            return true;
        }
        break;
    default:
        break;
    }
    return QScrollArea::viewportEvent(event);
}

// A usual wheel notch of 120 adds 30, so the third notch reaches 90 and passes the trigger. Each
// turn restarts the pause that counts as the release.
void PullToRefresh::wheelEvent(QWheelEvent* event)
{
    const int turn = event->angleDelta().y();
    if (turn > 0 && atTop() && m_state != State::Refreshing) {
        setPull(m_pull + turn / 4);
        m_wheelRelease.start();
        event->accept();
        return;
    }
    // Turning back shortens an open pull before the list itself scrolls; setPull() stops at 0.
    if (m_pull > 0 && m_state != State::Refreshing && turn < 0) {
        setPull(m_pull + turn / 4);
        m_wheelRelease.start();
        event->accept();
        return;
    }
    QScrollArea::wheelEvent(event);
}
