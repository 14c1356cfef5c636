/*
 * Stores the given tab index unchecked, then emits changed even if it is the same.
 */
#include "providers/bottom_bar_provider.h"

#include <QDebug>

void BottomBarProvider::updateCurrentIndex(int index)
{
    currentIndex = index;
    qDebug().noquote() << "currentIndex" << index;
    notifyListeners();
}
