#pragma once

#include <QObject>

// The phone frame's selected tab: 0 "Home", 1 "Cart". Kept for the life of the app, across frames and sign-outs.
class BottomBarProvider : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    int currentIndex = 0;

    void updateCurrentIndex(int index);

signals:
    void changed();

private:
    void notifyListeners() { emit changed(); }
};
