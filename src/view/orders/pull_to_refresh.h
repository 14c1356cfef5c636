#pragma once

// A scrolling list that reloads when pulled down past its top: a touch or mouse drag, or the mouse
// wheel turned up while the list is already at its top. A header above the content says how far the
// pull is ("Pull to refresh", "Release ready"), that the refresh runs ("Refreshing...") and how it
// ended ("Succeeded" or "Failed"), with the time of the last refresh under it.

#include <QCoroTask>
#include <QPointer>
#include <QScrollArea>
#include <QTime>
#include <QTimer>

#include <functional>

class QLabel;

class PullToRefresh : public QScrollArea
{
    Q_OBJECT
public:
    enum class State { Idle, Pulling, Ready, Refreshing, Succeeded, Failed };

    // How far past the top a pull must go before a release refreshes.
    static constexpr int triggerDistance = 70;

    explicit PullToRefresh(QWidget* parent = nullptr);

    // The step a release runs; the header reports "Failed" only when it throws.
    void setOnRefresh(std::function<QCoro::Task<void>()> onRefresh) { m_onRefresh = std::move(onRefresh); }

    State state() const { return m_state; }
    QString headerText() const;
    QString lastUpdatedText() const;
    QWidget* header() const { return m_header; }
    int pullDistance() const { return m_pull; }

    // Runs the refresh as a release past the trigger does; nothing while one runs.
    void refresh();

signals:
    // The refresh step has ended and the header shows its outcome.
    void refreshed();

protected:
    bool viewportEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void setPull(int distance);
    void release();
    void setState(State state);
    bool atTop() const;
    QCoro::Task<void> runRefresh();

    std::function<QCoro::Task<void>()> m_onRefresh;
    State m_state = State::Idle;
    int m_pull = 0;
    bool m_dragging = false;
    int m_dragStartY = 0;
    QTime m_lastUpdated;
    QWidget* m_header;
    QLabel* m_status;
    QLabel* m_updated;
    // The wheel has no release: a pause in its turning counts as one.
    QTimer m_wheelRelease;
    // The header stays with the outcome for a moment, then folds away.
    QTimer m_fold;
};
