/*
 * Checks the palette constants, the alternating row colours and the width limits that class a
 * screen as phone, tablet or neither. The slots come in pairs: Qt Test runs the _data slot to fill
 * a table, then calls its partner once per row, where QFETCH reads the columns by name. The width
 * limits are tested on plain numbers first and then through a widget inside a window.
 */
#include "view/constant_colors.h"
#include "view/responsive.h"

#include <QTest>
#include <QWidget>

#include <cmath>

using namespace Qt::StringLiterals;

class TestStyles : public QObject
{
    Q_OBJECT
private slots:
    void paletteValues_data();
    void paletteValues();
    void oddRowsTakeTheSelectionColour_data();
    void oddRowsTakeTheSelectionColour();
    void screenClasses_data();
    void screenClasses();
    void screenClassFollowsTheWindow_data();
    void screenClassFollowsTheWindow();
};

// The expected values are written out as literals, so a deliberate palette change has to be made
// here too.
void TestStyles::paletteValues_data()
{
    QTest::addColumn<QRgb>("field");
    QTest::addColumn<QRgb>("expected");
    const ConstantColors colours;
    QTest::newRow("primaryColor") << colours.primaryColor << QRgb(0xFFFF5722);
    QTest::newRow("primaryLightColor") << colours.primaryLightColor << QRgb(0xFFFF8D29);
    QTest::newRow("successColor") << colours.successColor << QRgb(0xFF67C23A);
    QTest::newRow("borderColor") << colours.borderColor << QRgb(0xFFEAECF0);
    QTest::newRow("errorBorderColor") << colours.errorBorderColor << QRgb(0xFFF05454);
    QTest::newRow("headingColor") << colours.headingColor << QRgb(0xFF101828);
    QTest::newRow("inputFillColor") << colours.inputFillColor << QRgb(0xFFF0F1F4);
    QTest::newRow("paragraphColor") << colours.paragraphColor << QRgb(0xFF667085);
    QTest::newRow("labelColor") << colours.labelColor << QRgb(0xFF344054);
    QTest::newRow("valueColor") << colours.valueColor << QRgb(0xFF475467);
    QTest::newRow("mutedTextColor") << colours.mutedTextColor << QRgb(0xFFD0D5DD);
    QTest::newRow("dangerColor") << colours.dangerColor << QRgb(0xFFCF0A0A);
    QTest::newRow("selectionColor") << colours.selectionColor << QRgb(0xFFC3DAF8);
}

void TestStyles::paletteValues()
{
    QFETCH(QRgb, field);
    QFETCH(QRgb, expected);
    // Compared as hex text so that a mismatch prints as ffff5722 and not as 4294924066.
    QCOMPARE(QString::number(field, 16), QString::number(expected, 16));
}

// Positions count from zero, so the eighth line is position 7, which is odd and takes the
// selection colour.
void TestStyles::oddRowsTakeTheSelectionColour_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QRgb>("colour");
    QTest::newRow("first line is white") << 0 << QRgb(0xFFFFFFFF);
    QTest::newRow("second line is blue") << 1 << cc.selectionColor;
    QTest::newRow("third line is white") << 2 << QRgb(0xFFFFFFFF);
    QTest::newRow("eighth line is blue") << 7 << cc.selectionColor;
}

void TestStyles::oddRowsTakeTheSelectionColour()
{
    QFETCH(int, position);
    QFETCH(QRgb, colour);
    QCOMPARE(cc.alternatingRowColor(position).rgba(), colour);
}

// Each limit belongs to the class above it: phone is below 650, tablet runs from 650 to just under
// 1100. The rows at 649.9 and 1099.9 also catch rounding, which would turn 649.9 into 650 and a
// phone into a tablet.
void TestStyles::screenClasses_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<bool>("tablet");
    QTest::newRow("0 is a phone") << 0.0 << true << false;
    QTest::newRow("649.9 is a phone") << 649.9 << true << false;
    QTest::newRow("650 is a tablet, not a phone") << 650.0 << false << true;
    QTest::newRow("1099.9 is still a tablet") << 1099.9 << false << true;
    QTest::newRow("1100 is neither") << 1100.0 << false << false;
    QTest::newRow("1920 is neither") << 1920.0 << false << false;
    // Every ordered comparison with NaN is false. A phone test written as "not at least 650" would
    // accept it, while "below 650" does not.
    QTest::newRow("not a number is neither") << std::nan("") << false << false;
    QTest::newRow("infinity is neither") << double(INFINITY) << false << false;
}

void TestStyles::screenClasses()
{
    QFETCH(double, width);
    QFETCH(bool, mobile);
    QFETCH(bool, tablet);
    QCOMPARE(Responsive::isMobile(width), mobile);
    QCOMPARE(Responsive::isTablet(width), tablet);
}

void TestStyles::screenClassFollowsTheWindow_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<bool>("tablet");
    QTest::newRow("649 wide window is a phone") << 649 << true << false;
    QTest::newRow("650 wide window is a tablet") << 650 << false << true;
    QTest::newRow("1099 wide window is a tablet") << 1099 << false << true;
    QTest::newRow("1100 wide window is neither") << 1100 << false << false;
}

void TestStyles::screenClassFollowsTheWindow()
{
    QFETCH(int, width);
    QFETCH(bool, mobile);
    QFETCH(bool, tablet);
    // The window is never shown: its size is set directly by resize(), so there is no exposure to
    // wait for.
    QWidget window;
    window.resize(width, 500);
    // A control deep inside the window measures the window, not itself.
    auto* inner = new QWidget(&window);
    // At 100 pixels wide, this control would count as a phone if its own width were used, so the
    // rows for 650, 1099 and 1100 would fail.
    inner->setGeometry(0, 0, 100, 100);
    QCOMPARE(Responsive::isMobile(inner), mobile);
    QCOMPARE(Responsive::isTablet(inner), tablet);
    QCOMPARE(screenWidth(inner), double(width));
    QCOMPARE(screenHeight(inner), 500.0);
}

QTEST_MAIN(TestStyles)
#include "tst_styles.moc"
