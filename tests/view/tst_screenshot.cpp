/*
 * Draws the shared view controls in one real window and judges the result by counting pixels near
 * expected colours. The single test checks the fonts first, then registers a sample page, pushes
 * it and waits until the window is exposed before grabbing. The title is measured before the
 * message bar is shown; a second grab, with the bar up, is saved as a picture and serves the
 * button and bar checks.
 */
#include "providers/audio_feedback.h"
#include "providers/connectivity_provider.h"
#include "providers/text_controller.h"
#include "support/recording_ui.h"
#include "view/common_helper.h"
#include "view/common_image.h"
#include "view/custom_input.h"
#include "view/main_window.h"
#include "view/message_bar.h"
#include "view/others_helper.h"
#include "view/styles.h"
#include "view/text_label.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A page made of the shared controls, laid out as the merchant-key page is.
QWidget* samplePage(MainWindow& window, ConnectivityProvider& connectivity, TextController& key, TextController& url)
{
    const CommonHelper helper;
    auto* page = new QWidget;
    setBackgroundColor(page, QColor::fromRgba(helper.cc.borderColor));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(helper.appbarCommon(u"Add merchant key"_s, window, connectivity, {}, {.hasBackBtn = false}));

    auto* card = new QWidget;
    setBackgroundColor(card, Qt::white);
    auto* form = new QVBoxLayout(card);
    form->setContentsMargins(30, 30, 30, 30);
    form->setSpacing(0);
    form->addWidget(helper.labelCommon(u"Add merchant key"_s));
    form->addWidget(
        new CustomInput(key, u"merchant key"_s, TextInputAction::next, {}, {.icon = u":/assets/icons/lock.svg"_s}));
    form->addWidget(helper.labelCommon(u"Add website url"_s));
    form->addWidget(
        new CustomInput(url, u"Base url"_s, TextInputAction::done, {}, {.icon = u":/assets/icons/user.svg"_s}));
    form->addWidget(helper.buttonPrimary(u"Add merchant key"_s, {}));
    form->addWidget(sizedBoxCustom(20));
    form->addWidget(dividerCommon());
    form->addWidget(detailsRow(u"Subtotal"_s, u"$ 12.50"_s));
    form->addWidget(detailsRow(u"Total with every tax and service"_s, u"$ 1,234,567,890.00 in cash or card"_s));

    auto* line = new QHBoxLayout;
    line->addWidget(commonImage(QString()));
    line->addWidget(paragraphCommonWithMaxLines(u"No onions, extra sauce on the side.\nServe hot."_s), 1);
    line->addWidget(OthersHelper().showLoading(QColor::fromRgba(helper.cc.primaryColor)));
    form->addLayout(line);

    // Stretches of 1, 4 and 1 give the card about four sixths of the row, near 667 of 1000 pixels,
    // as long as its contents fit.
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(card, 4);
    centred->addStretch(1);
    layout->addSpacing(30);
    layout->addLayout(centred);
    layout->addStretch();
    return page;
}

// Adds up the red, green and blue differences and ignores alpha. Against 0xFF101828, a pixel of
// 0xFF202030 differs by 16 + 8 + 8 = 32, so it counts at the default 40 but not at 10. QRect's
// bottom() and right() are the last pixels inside, hence the inclusive loops; an empty area gives
// 0. The area must lie inside the image.
int pixelsNear(const QImage& image, const QRect& area, QRgb colour, int tolerance = 40)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAbs(qRed(p) - qRed(colour)) + qAbs(qGreen(p) - qGreen(colour)) + qAbs(qBlue(p) - qBlue(colour))
                <= tolerance)
                ++count;
        }
    }
    return count;
}

} // namespace

class TestScreenshot : public QObject
{
    Q_OBJECT
private slots:
    void sharedControlsRenderWithRealFonts();
};

void TestScreenshot::sharedControlsRenderWithRealFonts()
{
    QStandardPaths::setTestModeEnabled(true);
    RecordingSoundPlayer::install();
    MessageBar::setSlideDuration(0ms);

    // Fonts resolved: the family asked for is one the system has, so text is drawn, not boxes.
    QVERIFY(!QFontDatabase::families().isEmpty());
    // QFontInfo reports the font the system matched, not the one requested, so a silent
    // substitution shows up here.
    const QFontInfo resolved(fontOf(18, 600));
    QVERIFY2(QFontDatabase::families().contains(resolved.family()), qPrintable(resolved.family()));
    QCOMPARE(resolved.pixelSize(), 18);

    ConnectivityProvider connectivity;
    connectivity.changeConnectivityStatus(true);
    TextController key;
    TextController url;
    url.setText(u"demo.quendry.test:8443"_s);
    // Declared after the provider and controllers, so it is destroyed before them; the screen
    // builder below captures them by reference.
    MainWindow window;
    window.registerScreen(u"Sample"_s, [&](const Route&) { return samplePage(window, connectivity, key, url); });
    window.resize(1000, 760);
    window.push({u"Sample"_s, {}});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The app-bar title is drawn in the heading colour, the button in orange with its white text, and the
    // bar in green over everything.
    auto* title = window.findChild<TextLabel*>(u"appbarTitle"_s);
    QVERIFY(title);
    const QRect titleArea(title->mapTo(&window, QPoint(0, 0)), title->size());
    // The wide default tolerance lets in some of the blended edge pixels of the thin letters.
    QVERIFY(pixelsNear(window.grab().toImage(), titleArea, 0xFF101828) > 50);

    // Ten seconds outlast the short wait below, which runs the event loop so that pending layout
    // and painting happen before the grab.
    window.showMsg(u"Successfully Logged In."_s, QColor::fromRgba(Ui::messageBarGreen), 10s);
    QTest::qWait(50);
    const QImage shot = window.grab().toImage();
    const QString path = QDir(QStringLiteral(SCREENSHOT_DIR)).filePath(u"shared_controls.png"_s);
    QVERIFY2(shot.save(path), qPrintable(path));
    qInfo().noquote() << "screenshot:" << path;
    auto* button = window.findChild<QPushButton*>();
    const QRect buttonArea(button->mapTo(&window, QPoint(0, 0)), button->size());
    // More than half, not all, since the label covers part of the fill: a 200 by 50 button needs
    // over 5000 orange pixels.
    QVERIFY(pixelsNear(shot, buttonArea, 0xFFFF5722, 10) > buttonArea.width() * buttonArea.height() / 2);
    QVERIFY(pixelsNear(shot, buttonArea, 0xFFFFFFFF, 10) > 50);
    // value(0) gives a null pointer for an empty list, so a missing bar fails the next check
    // instead of reading out of range.
    MessageBar* bar = window.messageBars().value(0);
    QVERIFY(bar);
    QVERIFY(pixelsNear(shot, bar->geometry(), 0xFF4CAF50, 10) > bar->width() * bar->height() / 2);
    QVERIFY(pixelsNear(shot, bar->geometry(), 0xFFFFFFFF, 10) > 30);
}

QTEST_MAIN(TestScreenshot)
#include "tst_screenshot.moc"
