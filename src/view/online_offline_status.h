#pragma once

#include <QPointer>
#include <QWidget>

class ConnectivityProvider;
class QLabel;
class QToolButton;
class Ui;

// The online/offline badge: an optional refresh button, a green or red dot and "Online" or "Offline".
// It follows ConnectivityProvider. The refresh button is a notice only and fetches nothing.
class OnlineOfflineStatus : public QWidget
{
    Q_OBJECT
public:
    // context shows the refresh button's notice; it is needed only with showRefresh.
    explicit OnlineOfflineStatus(
        ConnectivityProvider& connectivity, Ui* context = nullptr, bool showRefresh = false, QWidget* parent = nullptr);

    const bool showRefresh;

    QString statusText() const;
    QColor dotColor() const;
    QToolButton* refreshButton() const { return m_refresh; }

protected:
    OnlineOfflineStatus(
        ConnectivityProvider& connectivity, Ui* context, bool showRefresh, int refreshIconSize, QWidget* parent);

private:
    void refresh();
    void onRefreshTapped();

    QPointer<ConnectivityProvider> m_connectivity;
    Ui* m_context;
    QToolButton* m_refresh = nullptr;
    QWidget* m_dot = nullptr;
    QLabel* m_text = nullptr;
};

// The phone badge, always with its refresh button.
class OnlineOfflineStatusMobile : public OnlineOfflineStatus
{
    Q_OBJECT
public:
    OnlineOfflineStatusMobile(ConnectivityProvider& connectivity, Ui& context, QWidget* parent = nullptr);
};
