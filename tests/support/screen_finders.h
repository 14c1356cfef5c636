#pragma once

// How the screen tests find what a person sees: the widgets shown under a root, a tile or card by
// its name, the window's open dialog and bars, and the picture of a window written for a person.

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class MainWindow;
class ProductGrid;
class QAbstractButton;

// The widgets of type T under root (with that object name, when given) that are shown in it.
template<typename T> QList<T*> visible(QWidget* root, const QString& name = {})
{
    QList<T*> shown;
    for (T* widget : root->findChildren<T*>(name))
        if (widget->isVisibleTo(root))
            shown.append(widget);
    return shown;
}

// The shown tile of that object name whose accessible name is name; nullptr when there is none. A
// category strip or column is scrolled along to find it, since it makes tiles only near its view.
QAbstractButton* tileNamed(QWidget* root, const QString& objectName, const QString& name);

// The names on the grid's product cards, in the grid's order.
QStringList cardNames(ProductGrid* grid);

// The name a product of the grid shows, a card's (which the card draws) or a one-tap list row's,
// and the font it is shown in.
QString productNameOf(QWidget* product);
QFont productNameFontOf(QWidget* product);

// The visible dialog (or panel) of that object name under the window; nullptr when none is open.
QWidget* shownDialog(const MainWindow& window, const QString& name);

// The texts of the window's bars, oldest first.
QStringList barTexts(const MainWindow& window);

// The texts a person can read in the window: those of the shown labels and buttons, and those the
// shown product cards draw, that lie wholly inside it.
QStringList textsOnScreen(QWidget& window);

// Saves what the window draws as folder/name.png and says where; fails the test when it cannot.
void writeScreenshot(QWidget& window, const QString& folder, const QString& name);
