#include "support/screen_finders.h"

#include "view/catalogue/product_grid.h"
#include "view/main_window.h"
#include "view/message_bar.h"
#include "view/text_label.h"

#include <QAbstractButton>
#include <QDebug>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>

using namespace Qt::StringLiterals;

QAbstractButton* tileNamed(QWidget* root, const QString& objectName, const QString& name)
{
    for (QAbstractButton* tile : visible<QAbstractButton>(root, objectName))
        if (tile->accessibleName() == name)
            return tile;
    return nullptr;
}

QStringList cardNames(ProductGrid* grid)
{
    QStringList names;
    for (QWidget* card : grid->products())
        names.append(card->findChild<TextLabel*>(u"productName"_s)->text());
    return names;
}

QWidget* shownDialog(const MainWindow& window, const QString& name)
{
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
        if (!text.isEmpty() && window.rect().contains(QRect(widget->mapTo(&window, QPoint()), widget->size())))
            texts.append(text);
    }
    return texts;
}

void writeScreenshot(QWidget& window, const QString& folder, const QString& name)
{
    const QImage shot = window.grab().toImage();
    const QString path = QDir(folder).filePath(name + u".png"_s);
    QVERIFY2(shot.save(path), qPrintable(path));
    qInfo().noquote() << "screenshot:" << path;
}
