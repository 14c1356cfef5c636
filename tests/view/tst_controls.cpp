/*
 * Builds the shared view controls and checks what a user would see of them: sizes, colours read
 * from rendered pixels, texts, focus and the callbacks they run. Most tests make a control, put it
 * in a real window with host() or hostAlone() and, once the window is exposed, measure or click
 * it; others measure a control that has no window. Image tests load from a small HTTP server on
 * the same machine, so the bytes and the request count are under the test's control. Tests about
 * sounds send the recorded sounds into the event list of the recording UI, which makes their order
 * against other UI calls checkable.
 */
#include "providers/audio_feedback.h"
#include "providers/connectivity_provider.h"
#include "providers/text_controller.h"
#include "support/recording_ui.h"
#include "view/common_helper.h"
#include "view/common_image.h"
#include "view/custom_input.h"
#include "view/network_image.h"
#include "view/online_offline_status.h"
#include "view/others_helper.h"
#include "view/styles.h"
#include "view/text_label.h"

#include <QApplication>
#include <QBuffer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

// The CRC-32 that PNG chunks carry.
quint32 pngCrc(const char* data, int size)
{
    // The register starts as all ones and is inverted at the end, as the PNG format asks. A
    // checksum without either step would not match, and a decoder could then reject the header for
    // its CRC before it came to look at the size.
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 0; i < size; ++i) {
        crc ^= quint8(data[i]);
        // Bits are taken lowest first. The term 0u - (crc & 1u) is all ones when the bit shifted
        // out is 1 and zero otherwise, so the polynomial is mixed in just for set bits without a
        // branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Serves a PNG at /photo.png, a PNG that claims a huge size at /huge.png and 404 for anything else, over
// plain HTTP on loopback; counts the requests it answers.
class ImageServer : public QObject
{
public:
    // Both pictures are prepared before the server listens. The huge one is a copy of the small
    // one with a changed header, so its pixel data still belongs to a 40 by 40 image.
    ImageServer()
    {
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(QColor(0x20, 0x90, 0x30));
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // A valid PNG header announcing 60000 by 60000 pixels: too big to decode.
        m_huge = m_png;
        // A PNG starts with 8 signature bytes, then 4 of chunk length and 4 of chunk type, so the
        // width stands at 16 and the height at 20, both big-endian. The call to data() detaches
        // the copy, which leaves m_png unchanged.
        qToBigEndian<quint32>(60000, m_huge.data() + 16);
        qToBigEndian<quint32>(60000, m_huge.data() + 20);
        // The header chunk's type and data start at 12 and run 17 bytes; its CRC follows.
        qToBigEndian<quint32>(pngCrc(m_huge.constData() + 12, 17), m_huge.data() + 29);
        // One signal may stand for several waiting connections, so the loop takes them until
        // nextPendingConnection() gives null. The sockets are children of the server and go with
        // it at the latest.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
        // No port is given, so the system picks a free one and test programs running side by side
        // do not collide. url() has to ask the server for the number for that reason.
        m_server.listen(QHostAddress::LocalHost);
    }

    QString url(const QString& path) const { return u"http://127.0.0.1:%1%2"_s.arg(m_server.serverPort()).arg(path); }
    // Serves body at path with the content type given.
    void serve(const QByteArray& path, const QByteArray& contentType, const QByteArray& body)
    {
        // A second call with the same path replaces the first entry. The two built-in picture
        // paths are looked up before this table, so an entry under one of those names is not
        // reached.
        m_extra.insert(path, {contentType, body});
    }
    int requests = 0;

private:
    // Answers one request and closes the connection. The path is looked up among the built-in
    // pictures first, then in m_extra, and anything else gets the 404.
    void answer(QTcpSocket* socket)
    {
        const QByteArray request = socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        // Counted before the path is looked at, so a 404 counts as well. The "not found" row of
        // the failure test relies on this to tell a fetched address from a refused one.
        ++requests;
        // A request line reads like "GET /photo.png HTTP/1.1", so the second word is the path.
        // With no second word value(1) gives an empty array, which ends in the 404 branch unless
        // such a path was registered.
        const QByteArray path = request.split(' ').value(1);
        QByteArray reply;
        if (path == "/photo.png" || path == "/huge.png") {
            const QByteArray& body = path == "/photo.png" ? m_png : m_huge;
            // With no-store the reply is not kept in an HTTP cache, so a later load of the same
            // address has to come to the server again and be counted.
            reply = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nCache-Control: no-store\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        } else if (m_extra.contains(path)) {
            // value() returns a temporary pair; binding it to a const reference keeps it alive to
            // the end of this block, so type and body stay valid while the reply is put together.
            const auto& [type, body] = m_extra.value(path);
            reply = "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nCache-Control: no-store\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        } else {
            reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        }
        socket->write(reply);
        // The socket closes after the bytes still waiting have been written, so the reply is not
        // cut short.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_png;
    QByteArray m_huge;
    QHash<QByteArray, std::pair<QByteArray, QByteArray>> m_extra;
};

// Shows widgets in a column in a window of the given width and waits until they are on screen.
std::unique_ptr<QWidget> host(std::initializer_list<QWidget*> widgets, int width = 400)
{
    // The layout makes the widgets children of the window, which then owns them: callers keep
    // plain pointers and must not delete them. If the window is not exposed in time, it is
    // destroyed here together with the widgets, so a caller has to check the result before
    // touching any of them.
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    // The stretch takes the spare height of the 600 pixel window. Without it the widgets could be
    // pulled taller than they ask to be, and the height checks would measure the layout instead of
    // the control.
    layout->addStretch();
    window->resize(width, 600);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

std::unique_ptr<QWidget> hostAlone(QWidget* widget, int width = 400)
{
    return host({widget}, width);
}

// Renders the widget anew on each call, so a QTRY_COMPARE around it sees the state at every
// attempt. The point is in the widget's own coordinates.
QRgb pixel(QWidget* widget, QPoint at)
{
    return widget->grab().toImage().pixel(at);
}

} // namespace

// Qt Test calls the private slots in the order declared here. A slot whose name ends in _data
// fills the table for the slot of the same name without the ending, which then runs once for each
// row.
class TestControls : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void buttonPrimaryDefaultsAndColours_data();
    void buttonPrimaryDefaultsAndColours();
    void buttonPrimaryRunsItsTap();
    void buttonPrimaryMobileIsAsWideAsItsText();
    void labelMarginBelow_data();
    void labelMarginBelow();
    void labelMeasuresFollowTextFontAndLimit();
    void labelWithColorCutsAfterItsLines();
    void textItemsTakeTheRoomOfLabels_data();
    void textItemsTakeTheRoomOfLabels();
    void paragraphLineHeights();
    void appbarBackArrowAndBadge();
    void appbarTitleSizeFollowsTheScreenClass();
    void detailsRowValueShrinksToTwelveOnOneLine();
    void detailsRowShortValueKeepsItsSize();
    void customInputBindsBothWays();
    void customInputBorders();
    void customInputKeyboardAction();
    void customInputMobileSettings();
    void textareaKeepsItsHeightAndTakesLineBreaks_data();
    void textareaKeepsItsHeightAndTakesLineBreaks();
    void badgeFollowsConnectivity();
    void badgeRefreshIsANoticeOnly_data();
    void badgeRefreshIsANoticeOnly();
    void badgeRefreshButtonOnlyWhereAsked();
    void dotsBounceInTurn();
    void commonImageShowsPlaceholderThenImage();
    void commonImageKeepsPlaceholderOnFailure_data();
    void commonImageKeepsPlaceholderOnFailure();
    void serverImageCannotReadTheTerminalsFiles();
    void popWithButtonSoundPlaysThenPops();

private:
    RecordingSoundPlayer* m_sounds = nullptr;
};

void TestControls::initTestCase()
{
    // Test mode sends the standard paths to separate test folders, so the tests do not read or
    // write the user's own settings. It is set before any control is built.
    QStandardPaths::setTestModeEnabled(true);
}

// Runs before each test and before each data row. A test that checks sounds installs a recorder
// again, handing it the event list of its own RecordingUi.
void TestControls::init()
{
    m_sounds = RecordingSoundPlayer::install();
}

void TestControls::buttonPrimaryDefaultsAndColours_data()
{
    QTest::addColumn<bool>("success");
    QTest::addColumn<QRgb>("background");
    // The colours are written as alpha, red, green, blue. Pixel comparisons include the alpha
    // byte, hence the leading FF for opaque.
    QTest::newRow("no colour is orange") << false << QRgb(0xFFFF5722);
    QTest::newRow("success colour is green") << true << QRgb(0xFF67C23A);
}

void TestControls::buttonPrimaryDefaultsAndColours()
{
    QFETCH(bool, success);
    QFETCH(QRgb, background);
    const CommonHelper helper;
    QPushButton* button = success ? helper.buttonPrimary(u"Proceed"_s, {}, {.bgColor = helper.cc.successColor})
                                  : helper.buttonPrimary(u"Login"_s, {});
    auto window = hostAlone(button);
    QVERIFY(window);
    // As wide as its parent.
    QCOMPARE(button->width(), window->contentsRect().width() - 2 * window->layout()->contentsMargins().left());
    // 23 above and below the text.
    QCOMPARE(button->height(), QFontMetrics(button->font()).height() + 2 * 23);
    QCOMPARE(button->font().pixelSize(), 18);

    const QImage image = button->grab().toImage();
    // Twelve pixels in, at half the height, is well left of the centred text, so the pixel shows
    // the plain background.
    QCOMPARE(image.pixel(12, button->height() / 2), background);
    // The corners are rounded: the very corner shows the window behind the button.
    const QImage onWindow = window->grab().toImage();
    // The two points bracket the rounding: the corner itself has to lie outside the arc, while the
    // point 8 in and 8 down has to lie inside it. The second holds for a radius up to about 27,
    // since (27 - 8) * 1.414 is just under 27.
    QVERIFY(onWindow.pixel(button->mapTo(window.get(), QPoint(0, 0))) != background);
    QCOMPARE(onWindow.pixel(button->mapTo(window.get(), QPoint(8, 8))), background);
    // White text in the middle.
    bool white = false;
    // Letter edges are blended with the background, so a fixed point could miss. The scan looks
    // for one fully white pixel in a band 60 wide around the middle, between the 23 pixel
    // paddings, and stops at the first.
    for (int x = button->width() / 2 - 30; x < button->width() / 2 + 30 && !white; ++x) {
        for (int y = 23; y < button->height() - 23 && !white; ++y)
            white = image.pixel(x, y) == 0xFFFFFFFF;
    }
    QVERIFY(white);
}

void TestControls::buttonPrimaryRunsItsTap()
{
    int taps = 0;
    // The helper is a temporary that is gone when the statement ends, long before the click. The
    // button therefore has to keep the callback itself and not reach back into the helper.
    QPushButton* button = CommonHelper().buttonPrimary(u"Login"_s, [&taps] { ++taps; });
    auto window = hostAlone(button);
    QVERIFY(window);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(taps, 1);
}

void TestControls::buttonPrimaryMobileIsAsWideAsItsText()
{
    QPushButton* button = CommonHelper().buttonPrimaryMobile(u"Add merchant key"_s, {});
    auto window = hostAlone(button);
    QVERIFY(window);
    const QFontMetrics metrics(button->font());
    // The text's advance is fractional; its box is rounded to whole pixels.
    QVERIFY(qAbs(button->width() - (metrics.horizontalAdvance(u"Add merchant key"_s) + 2 * 20)) <= 1);
    QCOMPARE(button->height(), metrics.height() + 2 * 18);
    // Five pixels in is still inside the 20 pixel side padding, so no letter can be hit.
    QCOMPARE(pixel(button, {5, button->height() / 2}), QRgb(0xFFFF5722));
}

// A label keeps its measures between layout passes; a new text, font or line limit measures afresh.
void TestControls::labelMeasuresFollowTextFontAndLimit()
{
    // The label is never shown; its measures have to be right without a window. The font size is
    // set first, so the counts do not depend on the desktop's default font.
    TextLabel label(u"Tea"_s);
    QFont font = label.font();
    font.setPixelSize(14);
    label.setFont(font);
    const int oneLine = label.heightForWidth(200);
    const int narrow = label.sizeHint().width();
    QCOMPARE(label.lineCountForWidth(200), 1);

    // The same width of 200 is asked for again, so a kept result that took no notice of the new
    // text would give the old single line.
    label.setText(u"Iced tea with lemon, mint and a slice of orange, served cold"_s);
    QVERIFY(label.lineCountForWidth(200) > 1);
    QVERIFY(label.heightForWidth(200) > oneLine);
    QVERIFY(label.sizeHint().width() > narrow);
    // Taken at 14 pixels. The last check below compares with this count, although the font is 28
    // pixels by then.
    const int lines = label.lineCountForWidth(200);

    font.setPixelSize(28);
    label.setFont(font);
    QVERIFY(label.lineCountForWidth(200) > lines);

    // A limit of 1 caps the count and 0 lifts the cap. Asking again after the 0 shows that the
    // capped count was not kept.
    label.setMaxLines(1);
    QCOMPARE(label.lineCountForWidth(200), 1);
    label.setMaxLines(0);
    QVERIFY(label.lineCountForWidth(200) > lines);
}

void TestControls::labelMarginBelow_data()
{
    QTest::addColumn<int>("marginBottom");
    QTest::newRow("default 15 below") << 15;
    QTest::newRow("0 leaves no space below") << 0;
}

void TestControls::labelMarginBelow()
{
    QFETCH(int, marginBottom);
    const CommonHelper helper;
    // The label gets no parent, so the test owns it. The same holds for the other controls kept in
    // a unique_ptr here.
    std::unique_ptr<TextLabel> label(helper.labelCommonWithColor(u"Username"_s, {.marginBottom = marginBottom}));
    const int lineHeight = QFontMetrics(label->font()).lineSpacing();
    // The margin is part of the label's own height and not layout spacing: with 15 the label asks
    // for one line plus 15, with 0 for exactly one line. At a width of 300 the short text stays on
    // one line.
    QCOMPARE(label->heightForWidth(300), lineHeight + marginBottom);
    QCOMPARE(label->font().pixelSize(), 18);
    QCOMPARE(label->font().weight(), QFont::DemiBold);
    QCOMPARE(label->palette().color(QPalette::WindowText).rgba(), QRgb(0xFF344054));

    std::unique_ptr<TextLabel> plain(helper.labelCommon(u"Password"_s, {.marginBottom = marginBottom}));
    // Uses the line height measured on the first label, so this also checks that both helpers give
    // labels of the same line height.
    QCOMPARE(plain->heightForWidth(300), lineHeight + marginBottom);
}

void TestControls::labelWithColorCutsAfterItsLines()
{
    const CommonHelper helper;
    const QString longText = u"A label far too long to stand on one line of a narrow column"_s;
    // No line limit is passed here, so the single line checked below is the helper's default.
    std::unique_ptr<TextLabel> oneLine(helper.labelCommonWithColor(longText, {.marginBottom = 0}));
    std::unique_ptr<TextLabel> twoLines(helper.labelCommonWithColor(longText, {.marginBottom = 0, .maxLines = 2}));
    std::unique_ptr<TextLabel> free(helper.labelCommonWithColor(longText, {.marginBottom = 0, .maxLines = 0}));
    QCOMPARE(oneLine->lineCountForWidth(150), 1);
    QCOMPARE(twoLines->lineCountForWidth(150), 2);
    // Guards the two checks above it: the text really needs more than two lines at 150, so the
    // counts 1 and 2 come from the limits and not from a short text.
    QVERIFY(free->lineCountForWidth(150) > 2);
    QCOMPARE(oneLine->heightForWidth(150), QFontMetrics(oneLine->font()).lineSpacing());
}

// A widget that draws its texts from items is laid out as one holding labels with the same
// settings: the same places for every text, with room to spare, when room is short and when some
// are hidden.
void TestControls::textItemsTakeTheRoomOfLabels_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("hidden");
    // In the second column -1 hides none of the texts; otherwise the number is the index of the
    // text to hide.
    QTest::newRow("room to spare") << 400 << -1;
    QTest::newRow("room short: the texts give up lines") << 120 << -1;
    QTest::newRow("a hidden text takes no room") << 400 << 1;
}

// Builds two columns from the same texts, one of label widgets and one of text items, gives both
// windows the same size and compares the rectangles one by one. Any setting added to one column
// has to be added to the other, or the comparison no longer means anything.
void TestControls::textItemsTakeTheRoomOfLabels()
{
    QFETCH(int, height);
    QFETCH(int, hidden);
    struct Text
    {
        QString text;
        int pixelSize;
        int maxLines;
    };
    // The limits differ on purpose: two lines, one line, and 0 for as many as the text needs. This
    // gives the layout texts that can give up lines and texts that cannot.
    const QList<Text> texts {{u"Quattro Formaggi with a name of three lines at least"_s, 20, 2},
        {u"Medium 13.50"_s, 17, 1}, {u"Large $12.00 and then some more words"_s, 17, 0}, {u"Small 9.50"_s, 17, 1}};

    QWidget withLabels;
    auto* labelColumn = new QVBoxLayout(&withLabels);
    QWidget withItems;
    auto* itemColumn = new QVBoxLayout(&withItems);
    QList<TextLabel*> labels;
    QList<TextItem*> items;
    // Spacing is zero, so the gaps come from the text heights and the one explicit 3 pixel space
    // after the first text. The side margins of 10 leave 160 of the 180 pixels for text.
    for (QVBoxLayout* column : {labelColumn, itemColumn}) {
        column->setContentsMargins(10, 0, 10, 0);
        column->setSpacing(0);
    }
    for (qsizetype i = 0; i < texts.size(); ++i) {
        TextLabel* label = textOf(texts[i].text, texts[i].pixelSize, 400, Qt::black);
        label->setMaxLines(texts[i].maxLines);
        labelColumn->addWidget(label);
        labels.append(label);
        auto* item = new TextItem(&withItems);
        item->setText(texts[i].text);
        item->setFont(fontOf(texts[i].pixelSize, 400));
        item->setMaxLines(texts[i].maxLines);
        // The layout takes over the item, as it does with anything given to addItem(), so the list
        // holds borrowed pointers just like the list of labels.
        itemColumn->addItem(item);
        items.append(item);
        if (i == 0) {
            labelColumn->addSpacing(3);
            itemColumn->addSpacing(3);
        }
    }
    labelColumn->addStretch(1);
    itemColumn->addStretch(1);
    if (hidden >= 0) {
        labels[hidden]->hide();
        items[hidden]->setVisible(false);
    }
    for (QWidget* widget : {&withLabels, &withItems}) {
        widget->setFixedSize(180, height);
        widget->show();
    }
    QVERIFY(QTest::qWaitForWindowExposed(&withItems));
    // The wait above covers one of the two windows. Activating both layouts applies any pending
    // change at once, so the rectangles compared next are final.
    labelColumn->activate();
    itemColumn->activate();
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i == hidden)
            continue;
        QCOMPARE(items[i]->geometry(), labels[i]->geometry());
    }
    // Short of room, some text is given less than its lines take.
    bool squeezed = false;
    // Hidden items are passed over, as they are given no room to be judged by. A visible item
    // counts as squeezed when its rectangle is lower than its text needs at that width.
    for (const TextItem* item : std::as_const(items))
        squeezed |= item->isVisible() && item->geometry().height() < item->heightForWidth(item->geometry().width());
    // The rows use heights of 120 and 400, so the limit of 200 merely tells them apart: the low
    // column must squeeze some text and the high one must not. This keeps the "room short" row
    // from passing without any shortage.
    QCOMPARE(squeezed, height < 200);
}

void TestControls::paragraphLineHeights()
{
    const QString text = u"one\ntwo\nthree"_s;
    std::unique_ptr<TextLabel> common(CommonHelper().paragraphCommon(text, 20));
    // Line height is a multiple of the font size and not the font's own spacing: 3 lines * 20 *
    // 1.4 = 84.
    QCOMPARE(common->heightForWidth(400), qCeil(3 * 20 * 1.4));
    QCOMPARE(common->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(common->palette().color(QPalette::WindowText).rgba(), QRgb(0xFF000000));

    // This is the free function of the same name, not the helper's member. It uses 17 pixels and a
    // factor of 1.5, so three lines take 76.5, rounded up to 77.
    std::unique_ptr<TextLabel> top(paragraphCommon(text, Qt::AlignLeft));
    QCOMPARE(top->font().pixelSize(), 17);
    QCOMPARE(top->heightForWidth(400), qCeil(3 * 17 * 1.5));
    QCOMPARE(top->palette().color(QPalette::WindowText).rgba(), QRgb(0xFF667085));

    // Five lines go in and no limit is passed, so the three lines are the function's default.
    std::unique_ptr<TextLabel> notes(paragraphCommonWithMaxLines(u"1\n2\n3\n4\n5"_s));
    QCOMPARE(notes->lineCountForWidth(400), 3);
}

void TestControls::appbarBackArrowAndBadge()
{
    RecordingUi ui;
    ConnectivityProvider connectivity;
    int backs = 0;
    const CommonHelper helper;
    // This bar is not put in a window, so the test owns it; the second one below belongs to its
    // window. The calls also differ in the options: leaving them out gives the back arrow.
    std::unique_ptr<QWidget> without(
        helper.appbarCommon(u"Settings"_s, ui, connectivity, [&backs] { ++backs; }, {.hasBackBtn = false}));
    // The tests find parts of a control by object name. Renaming "appbarBack" in the control would
    // let this check pass without looking at anything, while the one for the second bar would
    // fail.
    QVERIFY(!without->findChild<QToolButton*>(u"appbarBack"_s));
    auto* badge = without->findChild<OnlineOfflineStatus*>();
    QVERIFY(badge);
    QVERIFY(!badge->refreshButton());
    QCOMPARE(without->height(), 75);

    QWidget* with = helper.appbarCommon(u"Settings"_s, ui, connectivity, [&backs] { ++backs; });
    auto window = hostAlone(with, 1000);
    QVERIFY(window);
    auto* back = with->findChild<QToolButton*>(u"appbarBack"_s);
    QVERIFY(back && back->isVisible());
    QCOMPARE(back->iconSize(), QSize(24, 24));
    QTest::mouseClick(back, Qt::LeftButton);
    // The arrow only runs the caller's action; the bar never goes back by itself.
    QCOMPARE(backs, 1);
    // An empty event list shows that the bar asked the UI for nothing, neither a pop nor a
    // message.
    QVERIFY(ui.events.isEmpty());
    QVERIFY(with->findChild<OnlineOfflineStatus*>()->isVisible());
}

void TestControls::appbarTitleSizeFollowsTheScreenClass()
{
    RecordingUi ui;
    ConnectivityProvider connectivity;
    const CommonHelper helper;
    ui.mobile = true;
    // The flag is set before each bar is built. The phone bar is measured after the flag has gone
    // back to false, so its 15 pixels must have been settled when it was built.
    QWidget* phone = helper.appbarCommon(u"Profile"_s, ui, connectivity, {});
    ui.mobile = false;
    QWidget* desktop = helper.appbarCommon(u"Profile"_s, ui, connectivity, {});
    QCOMPARE(phone->findChild<TextLabel*>(u"appbarTitle"_s)->font().pixelSize(), 15);
    auto* title = desktop->findChild<TextLabel*>(u"appbarTitle"_s);
    QCOMPARE(title->font().pixelSize(), 20);
    QCOMPARE(title->font().weight(), QFont::DemiBold);
    QCOMPARE(title->palette().color(QPalette::WindowText).rgba(), QRgb(0xFF101828));
    // Neither bar was given a parent, so the test deletes them.
    delete phone;
    delete desktop;
}

void TestControls::detailsRowValueShrinksToTwelveOnOneLine()
{
    QWidget* row = detailsRow(u"Total"_s, u"$ 123,456,789,012,345,678.00 including every tax"_s);
    auto window = hostAlone(row, 300);
    QVERIFY(window);
    auto* value = row->findChild<ShrinkLabel*>(u"detailsValue"_s);
    QVERIFY(value);
    // The text is far too wide for its part of a 300 pixel row even at the smallest size, so the
    // fitting stops at the floor of 12 instead of going on.
    QCOMPARE(value->fittedPixelSize(), 12);
    // One line: the row is no taller than one line of its label.
    QVERIFY(row->height() <= QFontMetrics(fontOf(19)).lineSpacing() + 2);
    // Label three parts, value two.
    QVERIFY(qAbs(value->width() * 3 - row->findChild<TextLabel*>()->width() * 2) < 12);
}

void TestControls::detailsRowShortValueKeepsItsSize()
{
    QWidget* row = detailsRow(u"Total"_s, u"$ 12.00"_s);
    auto window = hostAlone(row, 600);
    QVERIFY(window);
    auto* value = row->findChild<ShrinkLabel*>(u"detailsValue"_s);
    // The short value has room to spare in a 600 pixel row, so it stays at the starting size of
    // 19.
    QCOMPARE(value->fittedPixelSize(), 19);
    QCOMPARE(value->font().weight(), QFont::DemiBold);
    QVERIFY(value->alignment() & Qt::AlignRight);

    // A value that fits at a size between 19 and 12 takes the largest such size.
    const QString medium = u"$ 1,234,567.89"_s;
    // The width is made from the text at 15 pixels plus one. The same text at 16 is wider than
    // that, so the largest size that fits, starting from 19, has to be 15.
    const int width = QFontMetrics(fontOf(15, 600)).horizontalAdvance(medium) + 1;
    QCOMPARE(fitPixelSize(medium, fontOf(19, 600), width, 19), 15);
}

// The controller is filled before the field is built, so the first check covers the starting text.
// After that a change goes once in each direction: typed into the field, then set on the
// controller.
void TestControls::customInputBindsBothWays()
{
    TextController controller;
    controller.setText(u"saved key"_s);
    QStringList changes;
    auto* input = new CustomInput(controller, u"merchant key"_s, TextInputAction::next, {},
        {.onChanged = [&changes](const QString& text) { changes << text; }});
    auto window = hostAlone(input);
    QVERIFY(window);
    QCOMPARE(input->lineEdit()->text(), u"saved key"_s);
    QCOMPARE(input->lineEdit()->placeholderText(), u"merchant key"_s);
    QCOMPARE(input->lineEdit()->echoMode(), QLineEdit::Normal);

    input->lineEdit()->clear();
    QTest::keyClicks(input->lineEdit(), u"ab"_s);
    QCOMPARE(controller.text(), u"ab"_s);
    // Each typed letter reports the whole text, hence "a" and then "ab". The clear() before the
    // typing is missing from the list because it was done by code, not by the user.
    QCOMPARE(changes, QStringList({u"a"_s, u"ab"_s}));

    // A change of the controller shows in the field but is not a change the user made.
    controller.setText(u"from the provider"_s);
    QCOMPARE(input->lineEdit()->text(), u"from the provider"_s);
    QCOMPARE(changes.size(), 2);
}

void TestControls::customInputBorders()
{
    TextController first;
    TextController second;
    // Two fields are needed so that focus can leave the first one. The order followed is:
    // unfocused, focused, failed while focused, failed and unfocused, then corrected.
    auto* input = new CustomInput(
        first, u"Username"_s, TextInputAction::next, [](const QString& text) -> std::optional<QString> {
            if (text.trimmed().isEmpty())
                return u"Required"_s;
            return std::nullopt;
        });
    auto* other = new CustomInput(second, u"Password"_s, TextInputAction::done, {});
    auto window = host({input, other});
    QVERIFY(window);
    // A widget gets keyboard focus only in an active window, so without this step the focus waits
    // below would time out.
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto* box = input->findChild<QFrame*>(u"customInputBox"_s);
    // The border is read at the middle of the top edge and the fill at the centre of the box. Both
    // lambdas render the box at the time of the call.
    const auto border = [box] { return pixel(box, {box->width() / 2, 0}); };
    const auto fill = [box] { return pixel(box, {box->width() / 2, box->height() / 2}); };

    other->lineEdit()->setFocus();
    QTRY_VERIFY(other->lineEdit()->hasFocus());
    QCOMPARE(fill(), QRgb(0xFFF0F1F4));
    QVERIFY(border() != QRgb(0xFFFF5722) && border() != QRgb(0xFFF05454));

    input->lineEdit()->setFocus();
    // Polled, because the focus change and the restyling need not be done when setFocus() returns.
    QTRY_COMPARE(border(), QRgb(0xFFFF5722));

    QVERIFY(!input->validate());
    QVERIFY(input->hasError());
    QCOMPARE(input->findChild<QLabel*>(u"customInputError"_s)->text(), u"Required"_s);
    // Failed but focused: still orange.
    QCOMPARE(border(), QRgb(0xFFFF5722));
    other->lineEdit()->setFocus();
    QTRY_COMPARE(border(), QRgb(0xFFF05454));

    first.setText(u"cashier"_s);
    QVERIFY(input->validate());
    // The field is still unfocused here, so the red can have gone only because the validation
    // passed.
    QVERIFY(border() != QRgb(0xFFF05454));
}

void TestControls::customInputKeyboardAction()
{
    TextController a;
    TextController b;
    auto* first = new CustomInput(a, u"Username"_s, TextInputAction::next, {});
    auto* second = new CustomInput(b, u"Password"_s, TextInputAction::done, {});
    auto window = host({first, second});
    QVERIFY(window);
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));

    first->lineEdit()->setFocus();
    QTRY_VERIFY(first->lineEdit()->hasFocus());
    // The action given to each field decides what Return does: "next" hands the focus to the
    // following field, "done" gives it up.
    QTest::keyClick(first->lineEdit(), Qt::Key_Return);
    QTRY_VERIFY(second->lineEdit()->hasFocus());
    QTest::keyClick(second->lineEdit(), Qt::Key_Return);
    QTRY_VERIFY(!second->lineEdit()->hasFocus());
    // Giving up the focus must not wrap around to the first field either.
    QVERIFY(!first->lineEdit()->hasFocus());
}

void TestControls::customInputMobileSettings()
{
    // Both fields share one controller, which is fine here because nothing is typed. The test
    // compares the fixed measures of the phone variant with those of the wide one.
    TextController controller;
    auto* input = new CustomInputMobile(controller, u"base url"_s, {}, u":/assets/icons/user.svg"_s);
    auto* wide = new CustomInput(controller, u"Base url"_s, TextInputAction::next, {},
        {.icon = u":/assets/icons/user.svg"_s, .isNumberField = true});
    auto window = host({input, wide});
    QVERIFY(window);
    QCOMPARE(input->findChild<QLabel*>(u"customInputIcon"_s)->size(), QSize(38, 18));
    QCOMPARE(wide->findChild<QLabel*>(u"customInputIcon"_s)->size(), QSize(40, 23));
    QCOMPARE(input->layout()->contentsMargins().bottom(), 15);
    QCOMPARE(wide->layout()->contentsMargins().bottom(), 19);
    QCOMPARE(input->findChild<QFrame*>(u"customInputBox"_s)->layout()->contentsMargins(), QMargins(15, 18, 15, 18));
    QCOMPARE(wide->findChild<QFrame*>(u"customInputBox"_s)->layout()->contentsMargins(), QMargins(15, 24, 15, 24));
    QCOMPARE(input->lineEdit()->font().pixelSize(), 18);
    // The number setting shows up as an input hint for on-screen keyboards; the field built
    // without it must not carry the hint.
    QVERIFY(wide->lineEdit()->inputMethodHints() & Qt::ImhFormattedNumbersOnly);
    QVERIFY(!(input->lineEdit()->inputMethodHints() & Qt::ImhFormattedNumbersOnly));
}

void TestControls::textareaKeepsItsHeightAndTakesLineBreaks_data()
{
    QTest::addColumn<bool>("phone");
    QTest::addColumn<int>("lines");
    QTest::newRow("desktop 8 lines") << false << 8;
    QTest::newRow("phone 4 lines") << true << 4;
}

void TestControls::textareaKeepsItsHeightAndTakesLineBreaks()
{
    QFETCH(bool, phone);
    QFETCH(int, lines);
    TextController note;
    TextareaField* field = phone ? new TextareaFieldMobile(note) : new TextareaField(note);
    auto window = hostAlone(field);
    QVERIFY(window);
    QPlainTextEdit* edit = field->textEdit();
    QCOMPARE(edit->placeholderText(), u"Add a note"_s);
    const int lineSpacing = QFontMetrics(edit->font()).lineSpacing();
    const int height = edit->height();
    // The two limits allow the asked number of lines plus 36 pixels, but not one line more. With 8
    // lines and a spacing of 20 the height has to be at least 196 and below 216.
    QVERIFY(height >= lines * lineSpacing + 36);
    QVERIFY(height < (lines + 1) * lineSpacing + 36);

    edit->setFocus();
    QTest::keyClicks(edit, u"no onions"_s);
    // Return has to add a line break to the note here, unlike in the single-line fields, where it
    // moves the focus.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, u"extra sauce"_s);
    QCOMPARE(note.text(), u"no onions\nextra sauce"_s);

    // Twenty lines joined give 19 breaks, more lines than either variant shows. The text must then
    // scroll inside the field while the field keeps its height.
    note.setText(QStringList(20, u"line"_s).join(u'\n'));
    QCOMPARE(edit->toPlainText().count(u'\n'), 19);
    QTRY_VERIFY(edit->verticalScrollBar()->maximum() > 0);
    QCOMPARE(edit->height(), height);
}

void TestControls::badgeFollowsConnectivity()
{
    ConnectivityProvider connectivity;
    // Declared after the provider it follows, so it is destroyed first. Before any result has come
    // in, the badge has to say offline.
    OnlineOfflineStatus badge(connectivity);
    QCOMPARE(badge.statusText(), u"Offline"_s);
    QCOMPARE(badge.dotColor().rgba(), QRgb(0xFFF44336));

    connectivity.changeConnectivityStatus(true);
    QCOMPARE(badge.statusText(), u"Online"_s);
    QCOMPARE(badge.dotColor().rgba(), QRgb(0xFF4CAF50));

    // The second way in: a result from the listener must reach the badge just like the direct call
    // above.
    connectivity.connectivityChangedListener(ConnectivityResult::None);
    QCOMPARE(badge.statusText(), u"Offline"_s);
}

void TestControls::badgeRefreshIsANoticeOnly_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("phone");
    QTest::addColumn<QString>("notice");
    const QString online = u"You are connected to internet but this functionality is under development."_s;
    const QString offline = u"You need to be connected to internet to refresh app's local data."_s;
    QTest::newRow("desktop online") << true << false << online;
    QTest::newRow("desktop offline") << false << false << offline;
    QTest::newRow("phone online") << true << true << online;
    QTest::newRow("phone offline") << false << true << offline;
}

void TestControls::badgeRefreshIsANoticeOnly()
{
    QFETCH(bool, online);
    QFETCH(bool, phone);
    QFETCH(QString, notice);
    RecordingUi ui;
    // Sounds and UI calls now go into one list, so the test can check that the sound comes before
    // the bar.
    RecordingSoundPlayer::install(&ui.events);
    ConnectivityProvider connectivity;
    connectivity.changeConnectivityStatus(online);
    std::unique_ptr<OnlineOfflineStatus> badge(
        phone ? new OnlineOfflineStatusMobile(connectivity, ui) : new OnlineOfflineStatus(connectivity, &ui, true));
    QCOMPARE(badge->refreshButton()->iconSize(), phone ? QSize(29, 29) : QSize(25, 25));

    badge->refreshButton()->click();
    // The whole list is compared, so the click may do nothing beyond the sound and the one-second
    // notice.
    QCOMPARE(ui.events, QStringList({u"sound button-16"_s, u"bar red 1000ms: "_s + notice}));
}

void TestControls::badgeRefreshButtonOnlyWhereAsked()
{
    ConnectivityProvider connectivity;
    RecordingUi ui;
    OnlineOfflineStatus plain(connectivity);
    OnlineOfflineStatus withRefresh(connectivity, &ui, true);
    QVERIFY(!plain.refreshButton());
    // No tool button exists in the plain badge at all, which is stricter than having a hidden one.
    QVERIFY(!plain.findChild<QToolButton*>());
    QVERIFY(withRefresh.refreshButton());
}

void TestControls::dotsBounceInTurn()
{
    // Each dot is at its largest in its own turn, and the others are smaller then.
    for (int dot = 0; dot < 3; ++dot) {
        // The second argument is a position in the cycle, where 1 is a whole turn. The peaks are
        // at 0.4, 0.6 and 0.8, so in a cycle of 1400 ms the dots are largest at 560, 840 and 1120
        // ms.
        const qreal peak = 0.4 + 0.2 * dot;
        QCOMPARE(ThreeBounce::dotScale(dot, peak), 1.0);
        for (int other = 0; other < 3; ++other) {
            if (other != dot)
                QVERIFY(ThreeBounce::dotScale(other, peak) < 0.6);
        }
    }
    // The cycle repeats.
    QCOMPARE(ThreeBounce::dotScale(1, 0.25), ThreeBounce::dotScale(1, 1.25));
    QCOMPARE(ThreeBounce::cycleMs, 1400);

    ThreeBounce* small = OthersHelper().showLoading(QColor::fromRgba(0xFFFF5722), 10);
    // Without a size the animation is 16 high. Neither widget has a parent, so both are deleted by
    // hand below.
    ThreeBounce* standard = OthersHelper().showLoading(QColor::fromRgba(0xFFFF5722));
    QCOMPARE(small->height(), 10);
    QCOMPARE(standard->height(), 16);
    QCOMPARE(standard->color().rgba(), QRgb(0xFFFF5722));
    delete small;
    delete standard;
}

void TestControls::commonImageShowsPlaceholderThenImage()
{
    // Declared before the window, so the server outlives the image that loads from it.
    ImageServer server;
    auto* image = new CommonImage(server.url(u"/photo.png"_s));
    // The spy is attached before the event loop next runs, so a signal sent from the loop is not
    // missed.
    QSignalSpy finished(image, &CommonImage::finished);
    auto window = hostAlone(image);
    QVERIFY(window);
    QCOMPARE(image->size(), QSize(59, 59));
    // A point near the top edge, kept from before the load. The picture covers the whole square,
    // so the same point must look different afterwards.
    const QRgb placeholder = pixel(image, {29, 5});
    QVERIFY(!image->isLoaded());

    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QVERIFY(image->isLoaded());
    // The served picture is a single colour, so scaling it from 40 to 59 pixels leaves the centre
    // at exactly that colour.
    QCOMPARE(pixel(image, {29, 29}), qRgb(0x20, 0x90, 0x30));
    QVERIFY(pixel(image, {29, 5}) != placeholder);
    // Rounded corners.
    QCOMPARE(qAlpha(image->pixmap().toImage().pixel(0, 0)), 0);
}

void TestControls::commonImageKeepsPlaceholderOnFailure_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("fetched");
    QTest::newRow("not found") << u"/missing.png"_s << true;
    QTest::newRow("huge image refused") << u"/huge.png"_s << true;
    // Addresses that do not start with a slash are used as they stand and not turned into a server
    // address. The last column says whether a request should reach the server.
    QTest::newRow("file address not fetched") << u"file:///etc/hostname"_s << false;
    QTest::newRow("empty address") << QString() << false;
}

void TestControls::commonImageKeepsPlaceholderOnFailure()
{
    QFETCH(QString, path);
    QFETCH(bool, fetched);
    ImageServer server;
    const QString url = path.startsWith(u'/') ? server.url(path) : path;
    auto* image = new CommonImage(url);
    // The spy exists only after the constructor has returned. An address refused without a fetch
    // must therefore still report its failure later, from the event loop, or the wait below would
    // time out.
    QSignalSpy finished(image, &CommonImage::finished);
    auto window = hostAlone(image);
    QVERIFY(window);
    const QImage before = image->pixmap().toImage();

    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY(!image->isLoaded());
    // The whole picture is compared with the one kept before the failure, so the placeholder may
    // not change in any pixel.
    QCOMPARE(image->pixmap().toImage(), before);
    // Tells a refusal before the request from one after it: the huge picture has to be fetched
    // before its size can be known, while the file address must cause no request.
    QCOMPARE(server.requests > 0, fetched);
}

// A photo address answered with an SVG document that draws a file of the terminal's own disk: the SVG reader
// opened and showed the file (and a pipe named there stops the whole terminal in the read). Only raster pictures
// are decoded; a PNG sent under an .svg name still shows, since the bytes decide.
void TestControls::serverImageCannotReadTheTerminalsFiles()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString local = folder.filePath(u"local.png"_s);
    // The red picture is as large as the control, so if the SVG were drawn, the centre pixel would
    // be pure red.
    QImage red(59, 59, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(local));
    ImageServer server;
    server.serve("/photo.svg", "image/svg+xml",
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='59' height='59'>"
        "<image x='0' y='0' width='59' height='59' xlink:href='"
            + local.toUtf8() + "'/></svg>");
    auto* image = new CommonImage(server.url(u"/photo.svg"_s));
    QSignalSpy finished(image, &CommonImage::finished);
    auto window = hostAlone(image);
    QVERIFY(window);
    const QImage before = image->pixmap().toImage();
    QTRY_COMPARE(finished.count(), 1);
    // The one request is for the SVG itself. It shows that the document did arrive, so the failure
    // below comes from refusing its format and not from a missing reply.
    QCOMPARE(server.requests, 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY(pixel(image, {29, 29}) != qRgb(255, 0, 0));
    QCOMPARE(image->pixmap().toImage(), before);

    // The bytes decide, not the name.
    QByteArray png;
    // Second half: real PNG bytes under an .svg name and with an SVG content type, so both hints
    // are wrong and the picture still has to load.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage green(40, 40, QImage::Format_RGB32);
    green.fill(QColor(0x20, 0x90, 0x30));
    QVERIFY(green.save(&buffer, "PNG"));
    server.serve("/named.svg", "image/svg+xml", png);
    auto* named = new CommonImage(server.url(u"/named.svg"_s));
    QSignalSpy namedFinished(named, &CommonImage::finished);
    auto namedWindow = hostAlone(named);
    QVERIFY(namedWindow);
    QTRY_COMPARE(namedFinished.count(), 1);
    QCOMPARE(namedFinished.at(0).at(0).toBool(), true);
    QCOMPARE(pixel(named, {29, 29}), qRgb(0x20, 0x90, 0x30));

    // Checks the format decision directly, without a download. The compressed form "svgz" has to
    // be refused along with "svg".
    QVERIFY(ImageLoader::isPictureFormat("png"));
    QVERIFY(ImageLoader::isPictureFormat("jpeg"));
    QVERIFY(!ImageLoader::isPictureFormat("svg"));
    QVERIFY(!ImageLoader::isPictureFormat("svgz"));
    QVERIFY(!ImageLoader::isPictureFormat(""));
}

void TestControls::popWithButtonSoundPlaysThenPops()
{
    RecordingUi ui;
    RecordingSoundPlayer::install(&ui.events);
    ui.push({u"Homepage"_s, {}});
    ui.push({u"ProfilePage"_s, {}});
    popWithButtonSound(ui);
    // The two pushes take the first two entries of the event list, so mid(2) leaves just what the
    // call itself caused: the sound, then the pop.
    QCOMPARE(ui.events.mid(2), QStringList({u"sound button-16"_s, u"pop"_s}));
    QCOMPARE(ui.pages.size(), 1);
}

// Supplies main() with an application object. The test class is declared in this source file, so
// its generated meta-object code has to be included below it.
QTEST_MAIN(TestControls)
#include "tst_controls.moc"
