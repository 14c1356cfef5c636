/*
 * Reads the widget tree the way a person reads the screen: hidden widgets are passed over, and
 * text that product cards paint themselves is fetched from the cards, as no child widget holds it.
 * Most finders only look, but tileNamed may scroll a category area and leaves it where the tile
 * was found. No finder waits or runs the event loop, so the screen must have settled before the
 * call.
 */
#include "support/screen_finders.h"

#include "view/catalogue/product_card.h"
#include "view/catalogue/product_grid.h"
#include "view/main_window.h"
#include "view/message_bar.h"
#include "view/text_label.h"

#include <QAbstractButton>
#include <QDebug>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QAbstractButton* shownTileNamed(QWidget* root, const QString& objectName, const QString& name)
{
    // Shown is judged relative to root, so this works even if root itself is not on screen, and a
    // tile scrolled out of its viewport still counts.
    for (QAbstractButton* tile : visible<QAbstractButton>(root, objectName))
        if (tile->accessibleName() == name)
            return tile;
    return nullptr;
}

} // namespace

QAbstractButton* tileNamed(QWidget* root, const QString& objectName, const QString& name)
{
    if (QAbstractButton* tile = shownTileNamed(root, objectName, name))
        return tile;
    // A category strip or column makes tiles only near its view: it is scrolled along, as a person
    // would drag it, until the tile comes.
    for (const char* strip : {"categoryStrip", "categoryColumn"}) {
        QWidget* categories = root->findChild<QWidget*>(QString::fromLatin1(strip));
        auto* area = categories ? categories->findChild<QScrollArea*>() : nullptr;
        // Skips an area that root lacks or that is not shown at present.
        if (!area || !area->isVisible())
            continue;
        QScrollBar* bar = QString::fromLatin1(strip) == u"categoryStrip"_s ? area->horizontalScrollBar()
                                                                           : area->verticalScrollBar();
        // Steps by a page, at least 1 so that a page step of 0 cannot loop forever. The tiles must
        // be made while setValue runs, since the search follows at once.
        for (int value = bar->minimum(); value <= bar->maximum(); value += std::max(bar->pageStep(), 1)) {
            bar->setValue(value);
            if (QAbstractButton* tile = shownTileNamed(root, objectName, name))
                return tile;
        }
        // The steps can miss the end: with a range of 0 to 250 and a page of 100 the loop tries 0,
        // 100 and 200, and this covers 250.
        bar->setValue(bar->maximum());
        if (QAbstractButton* tile = shownTileNamed(root, objectName, name))
            return tile;
    }
    return nullptr;
}

QStringList cardNames(ProductGrid* grid)
{
    QStringList names;
    for (QWidget* card : grid->products())
        names.append(productNameOf(card));
    return names;
}

QString productNameOf(QWidget* product)
{
    if (auto* card = qobject_cast<ProductCard*>(product))
        return card->name().text();
    // A product that is not a ProductCard must have a TextLabel child named productName, as the
    // result is used without a check; productNameFontOf needs the same.
    return product->findChild<TextLabel*>(u"productName"_s)->text();
}

QFont productNameFontOf(QWidget* product)
{
    if (auto* card = qobject_cast<ProductCard*>(product))
        return card->name().font();
    return product->findChild<TextLabel*>(u"productName"_s)->font();
}

QWidget* shownDialog(const MainWindow& window, const QString& name)
{
    // Several widgets may carry the name, such as a closed dialog not yet deleted, so the hidden
    // ones are passed over. The window itself must be shown too, or isVisible() is false for its
    // children.
    for (QWidget* dialog : window.findChildren<QWidget*>(name)) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

QStringList barTexts(const MainWindow& window)
{
    QStringList texts;
    for (MessageBar* bar : window.messageBars())
        texts.append(bar->message());
    return texts;
}

QStringList textsOnScreen(QWidget& window)
{
    QStringList texts;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window))
            continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(widget))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            text = button->text();
        // The widget's rectangle is moved into window coordinates and must fit entirely: in a
        // window 800 wide, a label 40 wide at x 780 is left out.
        if (!text.isEmpty() && window.rect().contains(QRect(widget->mapTo(&window, QPoint()), widget->size())))
            texts.append(text);
        // Separate from the casts above, so a card is examined whatever they found. Its name comes
        // first, then its shown prices, each tested by its own rectangle, so a card partly outside
        // can still give some texts.
        if (auto* card = qobject_cast<ProductCard*>(widget)) {
            QList<const TextItem*> drawn = card->shownPrices();
            drawn.prepend(&card->name());
            for (const TextItem* item : std::as_const(drawn))
                if (!item->text().isEmpty()
                    && window.rect().contains(item->geometry().translated(card->mapTo(&window, QPoint()))))
                    texts.append(item->text());
        }
    }
    return texts;
}

void writeScreenshot(QWidget& window, const QString& folder, const QString& name)
{
    const QImage shot = window.grab().toImage();
    const QString path = QDir(folder).filePath(name + u".png"_s);
    // On failure QVERIFY2 marks the test failed and returns from this function only, so the path
    // is not logged but the caller runs on. The folder must exist, as save() does not create it.
    QVERIFY2(shot.save(path), qPrintable(path));
    qInfo().noquote() << "screenshot:" << path;
}
