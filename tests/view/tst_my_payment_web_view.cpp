// The phone page of the hosted card payment: its app bar has the title and no back arrow, and the
// web view fills the white page under it.

#include "providers/connectivity_provider.h"
#include "support/recording_ui.h"
#include "view/my_payment_web_view.h"
#include <QLabel>

#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

class TestMyPaymentWebView : public QObject
{
    Q_OBJECT

private slots:
    void titleWithoutBackAndTheViewFillingThePage()
    {
        RecordingUi ui;
        ui.mobile = true;
        ConnectivityProvider connectivity;
        auto* view = new QWidget;
        MyPaymentWebView page(ui, connectivity, view);
        page.resize(400, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        QVERIFY(!page.findChild<QToolButton*>(u"appbarBack"_s));
        QStringList texts;
        for (const QLabel* label : page.findChildren<QLabel*>())
            texts << label->text();
        QVERIFY2(texts.contains(u"Processing Payment"_s), qPrintable(texts.join(u", ")));
        QCOMPARE(page.controller(), view);
        QCOMPARE(view->parentWidget(), &page);
        QCOMPARE(view->width(), page.width());
        QCOMPARE(view->geometry().bottom(), page.rect().bottom());
        QVERIFY(view->height() > 500);
        QCOMPARE(page.palette().color(QPalette::Window), QColor(Qt::white));
        // The page opens and closes through the order engine only: nothing was asked of the screen.
        QVERIFY(ui.events.isEmpty());
    }
};

QTEST_MAIN(TestMyPaymentWebView)
#include "tst_my_payment_web_view.moc"
