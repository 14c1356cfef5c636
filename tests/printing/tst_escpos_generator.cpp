// The generator's bytes, compared whole against hand-written hex: geometry, style state, overflow rows, the
// worked jobs of a receipt, a kitchen ticket and the test page, and the code-page bytes of texts.

#include "print_bytes.h"
#include "printing/escpos_generator.h"
#include "printing/escpos_text.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace escpos;

// Compares the ESC/POS bytes a Generator returns with expected bytes written out in hex. The data
// functions supply papers, cells and texts; the slot of the same name builds a fresh Generator for
// each data row and checks what it returns. A Generator remembers the style and code table last
// sent, so the bytes of a line depend on the calls before it: a code table must be set first to
// appear in later cells, and a style command is sent when the style differs from the one in force.
// The job tests chain calls into whole print jobs, where that carried state shows.
Q_DECLARE_METATYPE(escpos::Paper)

namespace {

// Gives a test its own generator with no style sent and no code table selected, so no state leaks
// from one data row into the next.
Generator defaultGenerator(Paper paper)
{
    // load() returns an optional, and dereferencing it needs a known profile name; profiles()
    // checks that "default" is one.
    Generator generator(paper, *CapabilityProfile::load(u"default"));
    return generator;
}

// The fields are align, bold, font, height and width. With nullopt as font the style leaves the
// printer's font alone, so switching to it sends no ESC M.
const Style bold {Align::Left, true, std::nullopt, 1, 1};
const Style centred {Align::Center, false, std::nullopt, 1, 1};
// Names font A explicitly, so its first use on a fresh generator sends ESC M 00 even though no
// other font was chosen before.
const Style heading {Align::Left, true, Font::A, 2, 2};
// Differs from bold in naming a font: after heading has already put font A in force, this one
// sends no font byte either.
const Style boldFontA {Align::Left, true, Font::A, 1, 1};

QByteArray dashes(int count)
{
    return QByteArray(count, '-');
}

} // namespace

// Qt Test pairs a slot with the _data slot of the same name and runs it once per row, so renaming
// one without the other leaves the test without its data.
class TestEscPosGenerator : public QObject
{
    Q_OBJECT

private slots:
    void cellPositions_data();
    void cellPositions();
    void cellCapacities_data();
    void cellCapacities();
    void stylesOnlyWhenChanged();
    void codeTableReselectedOnlyOnceSelected();
    void rows_data();
    void rows();
    void rules_data();
    void rules();
    void paperHandling();
    void receiptJob();
    void kitchenTicketJob_data();
    void kitchenTicketJob();
    void testPageJob();
    void profiles_data();
    void profiles();
    void textBytes_data();
    void textBytes();
};

// ESC $ takes the position in dots, low byte first: 325 is 0x0145 and is sent as 45 01. The
// expected dots fit 31 * n - 1 on 58 mm (31 * 7 - 1 = 216) and 46.5 * n - 1 on 80 mm (46.5 * 7 - 1
// = 324.5), with twelfth 0 at 0 instead of -1. Halves round up, as 324.5 and 510.5 show.
void TestEscPosGenerator::cellPositions_data()
{
    QTest::addColumn<Paper>("paper");
    QTest::addColumn<int>("twelfth");
    QTest::addColumn<QByteArray>("command");

    QTest::newRow("58 mm twelfth 0") << Paper::Mm58 << 0 << hex("1B 24 00 00");
    QTest::newRow("58 mm twelfth 7 at 216") << Paper::Mm58 << 7 << hex("1B 24 D8 00");
    QTest::newRow("58 mm twelfth 8 at 247") << Paper::Mm58 << 8 << hex("1B 24 F7 00");
    QTest::newRow("80 mm twelfth 0") << Paper::Mm80 << 0 << hex("1B 24 00 00");
    QTest::newRow("80 mm twelfth 7: 324.5 rounds up to 325") << Paper::Mm80 << 7 << hex("1B 24 45 01");
    QTest::newRow("80 mm twelfth 8 at 371") << Paper::Mm80 << 8 << hex("1B 24 73 01");
    QTest::newRow("80 mm twelfth 11 at 510.5 -> 511") << Paper::Mm80 << 11 << hex("1B 24 FF 01");
}

void TestEscPosGenerator::cellPositions()
{
    QFETCH(Paper, paper);
    QFETCH(int, twelfth);
    QFETCH(QByteArray, command);

    // The position shows in the ESC $ of an empty cell starting there.
    Generator generator = defaultGenerator(paper);
    std::vector<Column> columns;
    // A leading cell pushes the second one to the wanted twelfth, and the widths add up to 12: for
    // twelfth 7 they are 7 and 5. Twelfth 0 needs no leading cell, as a cell of width 0 would only
    // add a second position command.
    if (twelfth > 0)
        columns.push_back(Column::text(u"", twelfth));
    columns.push_back(Column::text(u"", 12 - twelfth));
    // The tail is 4 + 2 + 0 + 1 = 7 bytes because this generator has no code table selected. With
    // one, FS . would be followed by three more bytes and the offset of 7 below would miss the ESC
    // $.
    const QByteArray bytes = generator.row(columns);
    // ... ESC $ nL nH, FS ., the empty cell, LF
    const QByteArray last = bytes.mid(bytes.size() - 7, 4);
    COMPARE_BYTES(last, command);
}

// Names such as 7|1|4 give the cell widths in twelfths, and a cell's start is the sum of the
// widths before it. Capacities round down per cell, so a split row holds less than a single cell:
// on 58 mm 18 + 2 + 10 = 30 against 31, on 80 mm 27 + 3 + 15 = 45 against 47.
void TestEscPosGenerator::cellCapacities_data()
{
    QTest::addColumn<Paper>("paper");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("multiplier");
    QTest::addColumn<int>("capacity");

    QTest::newRow("58 mm one cell") << Paper::Mm58 << 0 << 12 << 1 << 31;
    // Double width halves the capacity and drops the remainder: 31 / 2 gives 15 here, and 47 / 2
    // gives 23 on 80 mm.
    QTest::newRow("58 mm one cell double width") << Paper::Mm58 << 0 << 12 << 2 << 15;
    QTest::newRow("58 mm 8|4 first") << Paper::Mm58 << 0 << 8 << 1 << 20;
    QTest::newRow("58 mm 8|4 second") << Paper::Mm58 << 8 << 4 << 1 << 10;
    QTest::newRow("58 mm 7|1|4 first") << Paper::Mm58 << 0 << 7 << 1 << 18;
    QTest::newRow("58 mm 7|1|4 middle") << Paper::Mm58 << 7 << 1 << 1 << 2;
    QTest::newRow("58 mm 7|1|4 last") << Paper::Mm58 << 8 << 4 << 1 << 10;
    QTest::newRow("80 mm one cell") << Paper::Mm80 << 0 << 12 << 1 << 47;
    QTest::newRow("80 mm one cell double width") << Paper::Mm80 << 0 << 12 << 2 << 23;
    QTest::newRow("80 mm 8|4 first") << Paper::Mm80 << 0 << 8 << 1 << 31;
    QTest::newRow("80 mm 8|4 second") << Paper::Mm80 << 8 << 4 << 1 << 15;
    QTest::newRow("80 mm 7|1|4 first (unrounded 324.5)") << Paper::Mm80 << 0 << 7 << 1 << 27;
    QTest::newRow("80 mm 7|1|4 middle") << Paper::Mm80 << 7 << 1 << 1 << 3;
    QTest::newRow("80 mm 7|1|4 last") << Paper::Mm80 << 8 << 4 << 1 << 15;
    // This cell holds 2 characters at normal width, so at eightfold width not even one fits. The
    // floor of 1 matters to overflow rows: a cell that took 0 characters per row could never use
    // up its text.
    QTest::newRow("a cell too narrow for one character still holds one") << Paper::Mm58 << 7 << 1 << 8 << 1;
}

void TestEscPosGenerator::cellCapacities()
{
    QFETCH(Paper, paper);
    QFETCH(int, start);
    QFETCH(int, width);
    QFETCH(int, multiplier);
    QFETCH(int, capacity);

    // Only font A is covered here; the narrower font B is checked through row(), where one cell on
    // 80 mm holds 63 characters.
    QCOMPARE(cellCapacity(paper, start, width, multiplier, Font::A), capacity);
}

// Prints five lines on one generator, so each line's commands are the difference from the style
// the line before it left behind.
void TestEscPosGenerator::stylesOnlyWhenChanged()
{
    Generator generator = defaultGenerator(Paper::Mm80);
    // Selecting a code table returns the command to put at the start of the job and also makes
    // later lines repeat it after FS . in front of their text.
    QByteArray job = *generator.setGlobalCodeTable(u"UTF-8");
    job += generator.text(u"a", heading);
    job += generator.text(u"b", heading);
    job += generator.text(u"c");
    job += generator.text(u"d", Style {Align::Right, true, Font::B, 1, 3});
    // The size byte is (width - 1) * 16 + (height - 1), so 8 by 8 gives 7 * 16 + 7 = 0x77, the
    // largest size GS ! can express.
    job += generator.text(u"e", Style {Align::Left, false, Font::A, 8, 8});

    const QByteArray expected = hex("1B 74 nn")
        // align unchanged (left); bold on; font A named for the first time; size 2x2
        + hex("1B 24 00 00 1B 45 01 1B 4D 00 1D 21 11 1C 2E 1B 74 nn") + "a"
        + hex("0A")
        // the same style again: nothing but the Kanji cancel and the table
        + hex("1B 24 00 00 1C 2E 1B 74 nn") + "b"
        + hex("0A")
        // plain names no font, so font A stays and no font byte is sent; bold off, size back to 1x1
        + hex("1B 24 00 00 1B 45 00 1D 21 00 1C 2E 1B 74 nn") + "c"
        + hex("0A")
        // in the order align, bold, font, size; height 1 width 3 = 0x20
        + hex("1B 24 00 00 1B 61 32 1B 45 01 1B 4D 01 1D 21 20 1C 2E 1B 74 nn") + "d" + hex("0A")
        + hex("1B 24 00 00 1B 61 30 1B 45 00 1B 4D 00 1D 21 77 1C 2E 1B 74 nn") + "e" + hex("0A");
    COMPARE_BYTES(job, expected);
}

// Without a code table a line carries FS . but no ESC t. The line "y" shows that a refused table
// changes nothing, and "z" that an accepted one is repeated in the line even directly after its
// own selection command.
void TestEscPosGenerator::codeTableReselectedOnlyOnceSelected()
{
    Generator generator = defaultGenerator(Paper::Mm58);
    QByteArray job = generator.text(u"x");
    // The default profile has no CP1252, so the optional comes back empty and there are no bytes
    // to add to the job.
    QVERIFY(!generator.setGlobalCodeTable(u"CP1252"));
    job += generator.text(u"y");
    job += *generator.setGlobalCodeTable(u"UTF-8");
    job += generator.text(u"z");

    const QByteArray expected = hex("1B 24 00 00 1C 2E") + "x" + hex("0A") + hex("1B 24 00 00 1C 2E") + "y" + hex("0A")
        + hex("1B 74 nn") + hex("1B 24 00 00 1C 2E 1B 74 nn") + "z" + hex("0A");
    COMPARE_BYTES(job, expected);
}

// A cell that overflows continues on a further row of the same layout. In the expected bytes a
// cell is its position, any style change and the table prefix, followed by its share of the text;
// a single line feed ends the whole row.
void TestEscPosGenerator::rows_data()
{
    QTest::addColumn<Paper>("paper");
    QTest::addColumn<std::vector<Column>>("columns");
    QTest::addColumn<QByteArray>("expected");

    // What precedes the text of a cell once a table is selected: FS . cancels Kanji mode, then ESC
    // t selects the table. The placeholder nn is filled by hex() with the code table number.
    const QByteArray table = hex("1C 2E 1B 74 nn");
    const QByteArray name44 = "Grilled Chicken Burger With Extra Cheese Dip";
    // Guards the row below, whose split into 27 + 17 characters holds only for a name of exactly
    // 44.
    QCOMPARE(name44.size(), 44);

    // The continuation row positions the cells that have nothing left as well, at 325 and 371.
    // Bold is sent once, since the three cells and the second row share the style.
    QTest::newRow("80 mm 7|1|4: 44 characters print 27, then 17 beside empty cells")
        << Paper::Mm80
        << std::vector<Column> {Column::text(QString::fromLatin1(name44), 7, bold), Column::text(u"", 1, bold),
               Column::encoded("$1.0", 4, bold)}
        << hex("1B 24 00 00 1B 45 01") + table + name44.left(27) + hex("1B 24 45 01") + table + hex("1B 24 73 01")
            + table + "$1.0" + hex("0A") + hex("1B 24 00 00") + table + name44.mid(27) + hex("1B 24 45 01") + table
            + hex("1B 24 73 01") + table + hex("0A");

    // The text counts 10 characters for the label, 10 for the date, 1 blank and 12 for the time.
    // 33 - 31 leaves the last two zeros for the second row.
    QTest::newRow("58 mm one cell: 33 bytes print 31, then 2")
        << Paper::Mm58 << std::vector<Column> {Column::text(u"TRN Date: 2024-03-02 10:20:30.000", 12)}
        << hex("1B 24 00 00") + table + "TRN Date: 2024-03-02 10:20:30.0" + hex("0A") + hex("1B 24 00 00") + table
            + "00" + hex("0A");

    QTest::newRow("a row that fits has no continuation")
        << Paper::Mm58 << std::vector<Column> {Column::text(u"Sub Total:", 8), Column::encoded("$ 3.00", 4)}
        << hex("1B 24 00 00") + table + "Sub Total:" + hex("1B 24 F7 00") + table + "$ 3.00" + hex("0A");

    // The boundary case: 31 characters fill the cell completely, and a split that went on after a
    // full row would add an empty one here.
    QTest::newRow("exactly the capacity has no continuation")
        << Paper::Mm58 << std::vector<Column> {Column::text(QString(31, u'x'), 12)}
        << hex("1B 24 00 00") + table + QByteArray(31, 'x') + hex("0A");

    // The longest cell decides the number of rows: 25 splits into 20 + 5 and 23 into 10 + 10 + 3,
    // so there are three rows, with the first cell empty in the last.
    QTest::newRow("58 mm 8|4: both cells overflow, the second over three rows")
        << Paper::Mm58
        << std::vector<Column> {Column::text(QString(25, u'a'), 8), Column::encoded(QByteArray(23, 'b'), 4)}
        << hex("1B 24 00 00") + table + QByteArray(20, 'a') + hex("1B 24 F7 00") + table + QByteArray(10, 'b')
            + hex("0A") + hex("1B 24 00 00") + table + QByteArray(5, 'a') + hex("1B 24 F7 00") + table
            + QByteArray(10, 'b') + hex("0A") + hex("1B 24 00 00") + table + hex("1B 24 F7 00") + table
            + QByteArray(3, 'b') + hex("0A");

    // Styles are compared with the cell sent just before, across the row break too. The second
    // cell turns bold off, so the continuation "n" has to turn it on again, and the empty cell
    // after it turns it off although it prints nothing.
    QTest::newRow("continuation cells send their styles again after the cell before them")
        << Paper::Mm80 << std::vector<Column> {Column::text(QString(32, u'n'), 8, bold), Column::encoded("(3.0)", 4)}
        << hex("1B 24 00 00 1B 45 01") + table + QByteArray(31, 'n') + hex("1B 24 73 01 1B 45 00") + table + "(3.0)"
            + hex("0A") + hex("1B 24 00 00 1B 45 01") + table + "n" + hex("1B 24 73 01 1B 45 00") + table + hex("0A");

    // The cell limit counts bytes for encoded content: six euro signs at 3 bytes each are 18
    // bytes, so 15 go into the first row and 3 into the second.
    const QByteArray euros = QStringLiteral("\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC").toUtf8();
    QTest::newRow("an encoded cell splits inside a multi-byte character")
        << Paper::Mm80 << std::vector<Column> {Column::text(u"Total:", 8), Column::encoded(euros, 4)}
        << hex("1B 24 00 00") + table + "Total:" + hex("1B 24 73 01") + table + euros.left(15) + hex("0A")
            + hex("1B 24 00 00") + table + hex("1B 24 73 01") + table + euros.mid(15) + hex("0A");

    // The text is cut by count and not at words, and blanks at the cut are kept: the first 23
    // characters end with the blank after "the". The second row repeats no style, because the
    // heading style is still in force.
    QTest::newRow("80 mm heading at double width: 23 per row")
        << Paper::Mm80 << std::vector<Column> {Column::text(u"# Terrace table by the window", 12, heading)}
        << hex("1B 24 00 00 1B 45 01 1B 4D 00 1D 21 11") + table + "# Terrace table by the " + hex("0A")
            + hex("1B 24 00 00") + table + "window" + hex("0A");

    // At 15 per row the cut falls before a blank, which then starts the second row; it is not
    // trimmed.
    QTest::newRow("58 mm heading at double width: 15 per row")
        << Paper::Mm58 << std::vector<Column> {Column::text(u"# Terrace table by the window", 12, heading)}
        << hex("1B 24 00 00 1B 45 01 1B 4D 00 1D 21 11") + table + "# Terrace table" + hex("0A") + hex("1B 24 00 00")
            + table + " by the window" + hex("0A");

    // One character more than the cell holds, to show the limit of 63. This is one less than the
    // 64 dashes of a full-width rule in font B, which is not laid out as a cell.
    QTest::newRow("font B: 63 in one cell on 80 mm")
        << Paper::Mm80 << std::vector<Column> {Column::text(QString(64, u'f'), 12, Style {Align::Left, false, Font::B})}
        << hex("1B 24 00 00 1B 4D 01") + table + QByteArray(63, 'f') + hex("0A") + hex("1B 24 00 00") + table + "f"
            + hex("0A");
}

void TestEscPosGenerator::rows()
{
    QFETCH(Paper, paper);
    QFETCH(std::vector<Column>, columns);
    QFETCH(QByteArray, expected);

    Generator generator = defaultGenerator(paper);
    // The table has to be set before row() for the cells to carry ESC t. The returned command
    // itself stays out of the comparison, as the expected bytes begin with the first cell.
    QVERIFY(generator.setGlobalCodeTable(u"UTF-8"));
    COMPARE_BYTES(generator.row(columns), expected);
}

// The plain rule has a fixed length per paper, 42 or 32 dashes, whatever the font. The full-width
// rule fills the line in the font in force: 48 in font A and 64 in font B on 80 mm, 32 and 42 on
// 58 mm. Without a chosen font it counts as font A.
void TestEscPosGenerator::rules_data()
{
    QTest::addColumn<Paper>("paper");
    QTest::addColumn<bool>("fullWidth");
    QTest::addColumn<std::optional<Font>>("font");
    QTest::addColumn<int>("dashes");

    QTest::newRow("80 mm rule") << Paper::Mm80 << false << std::optional<Font>() << 42;
    QTest::newRow("58 mm rule") << Paper::Mm58 << false << std::optional<Font>() << 32;
    QTest::newRow("80 mm full width, no font chosen") << Paper::Mm80 << true << std::optional<Font>() << 48;
    QTest::newRow("80 mm full width, font A") << Paper::Mm80 << true << std::optional<Font>(Font::A) << 48;
    QTest::newRow("80 mm full width, font B") << Paper::Mm80 << true << std::optional<Font>(Font::B) << 64;
    QTest::newRow("58 mm full width") << Paper::Mm58 << true << std::optional<Font>() << 32;
    QTest::newRow("58 mm full width, font B") << Paper::Mm58 << true << std::optional<Font>(Font::B) << 42;
    QTest::newRow("font B does not change the receipt rule")
        << Paper::Mm80 << false << std::optional<Font>(Font::B) << 42;
}

void TestEscPosGenerator::rules()
{
    QFETCH(Paper, paper);
    QFETCH(bool, fullWidth);
    QFETCH(std::optional<Font>, font);
    QFETCH(int, dashes);

    Generator generator = defaultGenerator(paper);
    QByteArray expected = hex("1B 24 00 00");
    // The bytes of this line are dropped; it matters for the state it leaves, which the rule then
    // reads to find its font and to see that bold is on.
    if (font) {
        // A bold line in that font first: the rule turns bold off and sends no font byte.
        generator.text(u"x", Style {Align::Left, true, font});
        expected += hex("1B 45 00");
    }
    // The fetched variable dashes hides the helper of the same name, so the call needs the :: to
    // reach the function. No code table is selected here, hence FS . without ESC t.
    expected += hex("1C 2E") + ::dashes(dashes) + hex("0A");
    COMPARE_BYTES(fullWidth ? generator.fullWidthRule() : generator.rule(), expected);
}

void TestEscPosGenerator::paperHandling()
{
    // These calls work on a const generator: they neither read nor change style state in a way a
    // job would notice, so they can stand anywhere between lines.
    const Generator generator = defaultGenerator(Paper::Mm58);
    COMPARE_BYTES(generator.drawer(), hex("1B 70 30 33 30"));
    COMPARE_BYTES(generator.feed(2), hex("1B 64 02"));
    // Five line feeds come before GS V, which moves the last printed lines past the cutter before
    // the paper is cut.
    COMPARE_BYTES(generator.cut(), hex("0A 0A 0A 0A 0A 1D 56 30"));
    COMPARE_BYTES(generator.emptyLines(3), hex("0A 0A 0A"));
    // Zero lines yield no bytes at all, so a caller may pass a count of 0 without a special case.
    COMPARE_BYTES(generator.emptyLines(0), QByteArray());
}

void TestEscPosGenerator::receiptJob()
{
    // A receipt with every section off: one item "2 x Tea" at $1.50, on 80 mm, sent to a network printer.
    Generator generator = defaultGenerator(Paper::Mm80);
    QByteArray job = *generator.setGlobalCodeTable(u"UTF-8");
    // All three cells are bold, the empty one too, so bold is switched on once in the first cell.
    // A plain middle cell would switch it off and on again within the row.
    job += generator.row(
        {Column::text(u"2 x Tea", 7, bold), Column::text(u"", 1, bold), Column::text(u"$3.0", 4, bold)});
    job += generator.emptyLines(1);
    // The rule is plain text to the style state: it inherits bold from the row above and must send
    // 1B 45 00 before its dashes.
    job += generator.rule();
    job += generator.drawer();
    job += generator.feed(2);
    job += generator.cut();

    const QByteArray expected = hex("1B 74 nn")
        + hex("1B 24 00 00 1B 45 01 1C 2E 1B 74 nn 32 20 78 20 54 65 61") // cell 7: "2 x Tea", bold on
        + hex("1B 24 45 01 1C 2E 1B 74 nn") // cell 1: empty, at 325
        + hex("1B 24 73 01 1C 2E 1B 74 nn 24 33 2E 30") // cell 4: "$3.0", at 371
        + hex("0A") // end of row
        + hex("0A") // blank line closing the entry
        + hex("1B 24 00 00 1B 45 00 1C 2E 1B 74 nn") + dashes(42) + hex("0A") // rule, bold off
        + hex("1B 70 30 33 30") // drawer pulse
        + hex("1B 64 02 0A 0A 0A 0A 0A 1D 56 30"); // feed and cut of the transport
    COMPARE_BYTES(job, expected);
}

// Only the date row differs in shape between the papers; the rest of the ticket changes just in
// the number of dashes, which is why the data carries these two values.
void TestEscPosGenerator::kitchenTicketJob_data()
{
    QTest::addColumn<Paper>("paper");
    QTest::addColumn<QByteArray>("dateRows");
    QTest::addColumn<int>("rule");

    const QByteArray table = hex("1C 2E 1B 74 nn");
    QTest::newRow("80 mm") << Paper::Mm80
                           << hex("1B 24 00 00") + table + "TRN Date: 2024-03-02 10:20:30.000" + hex("0A") << 42;
    QTest::newRow("58 mm: the date continues on a second row") << Paper::Mm58
                                                               << hex("1B 24 00 00") + table
            + "TRN Date: 2024-03-02 10:20:30.0" + hex("0A") + hex("1B 24 00 00") + table + "00" + hex("0A")
                                                               << 32;
}

// Follows the style state through a whole ticket: the heading sets bold, font A and double size,
// the rule after it takes back bold and size but leaves the font.
void TestEscPosGenerator::kitchenTicketJob()
{
    QFETCH(Paper, paper);
    QFETCH(QByteArray, dateRows);
    QFETCH(int, rule);

    Generator generator = defaultGenerator(paper);
    QByteArray job = *generator.setGlobalCodeTable(u"UTF-8");
    job += generator.emptyLines(1);
    job += generator.row({Column::text(u"TRN Date: 2024-03-02 10:20:30.000", 12)});
    job += generator.emptyLines(1);
    job += generator.row({Column::text(u"# T5", 12, heading)});
    job += generator.rule();
    // Font A is still in force from the heading and the size is already back to 1x1, so switching
    // to this style costs one bold command.
    job += generator.text(u"2 x Burger (Large)", boldFontA);
    job += generator.emptyLines(1);
    job += generator.emptyLines(1);
    job += generator.rule();
    job += generator.feed(2);
    job += generator.cut();

    const QByteArray expected = hex("1B 74 nn 0A") + dateRows + hex("0A")
        + hex("1B 24 00 00 1B 45 01 1B 4D 00 1D 21 11 1C 2E 1B 74 nn") + "# T5" + hex("0A")
        + hex("1B 24 00 00 1B 45 00 1D 21 00 1C 2E 1B 74 nn") + dashes(rule) + hex("0A")
        + hex("1B 24 00 00 1B 45 01 1C 2E 1B 74 nn") + "2 x Burger (Large)" + hex("0A") + hex("0A 0A")
        + hex("1B 24 00 00 1B 45 00 1C 2E 1B 74 nn") + dashes(rule) + hex("0A")
        + hex("1B 64 02 0A 0A 0A 0A 0A 1D 56 30");
    COMPARE_BYTES(job, expected);
}

// Uses the second profile, which knows the table as CP1252 and refuses UTF-8. The refusal does not
// stop a later selection on the same generator.
void TestEscPosGenerator::testPageJob()
{
    Generator generator(Paper::Mm80, *CapabilityProfile::load(u"XP-N160I"));
    QVERIFY(!generator.setGlobalCodeTable(u"UTF-8"));
    QByteArray job = *generator.setGlobalCodeTable(u"CP1252");
    job += generator.text(u"Test Print", centred);
    // The first line after the centred title sends the alignment back to left (0x30); the second
    // product line finds it there and sends nothing.
    job += generator.text(u"Product 1");
    job += generator.text(u"Product 2");
    job += generator.rule();
    // Both rules stand side by side on 80 mm with no font named, 42 dashes against 48.
    job += generator.fullWidthRule();
    job += generator.drawer();

    // hex() takes the number for nn as its second argument, so the expected bytes follow this
    // profile's own constant and not the default of the helper.
    const int m = codeTableCp1252OfXpN160iProfile;
    const QByteArray expected = hex("1B 74 nn", m) + hex("1B 24 00 00 1B 61 31 1C 2E 1B 74 nn", m) + "Test Print"
        + hex("0A") + hex("1B 24 00 00 1B 61 30 1C 2E 1B 74 nn", m) + "Product 1" + hex("0A")
        + hex("1B 24 00 00 1C 2E 1B 74 nn", m) + "Product 2" + hex("0A") + hex("1B 24 00 00 1C 2E 1B 74 nn", m)
        + dashes(42) + hex("0A") + hex("1B 24 00 00 1C 2E 1B 74 nn", m) + dashes(48) + hex("0A")
        + hex("1B 70 30 33 30");
    COMPARE_BYTES(job, expected);
}

// An empty optional in the number column means the profile does not hold the table. The same table
// 16 goes by a different name in each profile, and neither knows the other's name.
void TestEscPosGenerator::profiles_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("profileKnown");
    QTest::addColumn<std::optional<int>>("number");

    QTest::newRow("default UTF-8 is WPC1252") << u"default"_s << u"UTF-8"_s << true << std::optional<int>(16);
    QTest::newRow("XP-N160I CP1252 is WPC1252") << u"XP-N160I"_s << u"CP1252"_s << true << std::optional<int>(16);
    QTest::newRow("default lacks CP1252") << u"default"_s << u"CP1252"_s << true << std::optional<int>();
    QTest::newRow("XP-N160I lacks UTF-8") << u"XP-N160I"_s << u"UTF-8"_s << true << std::optional<int>();
    QTest::newRow("table names are exact") << u"default"_s << u"utf-8"_s << true << std::optional<int>();
    QTest::newRow("unknown profile") << u"TM-T88"_s << u"UTF-8"_s << false << std::optional<int>();
}

void TestEscPosGenerator::profiles()
{
    QFETCH(QString, profile);
    QFETCH(QString, table);
    QFETCH(bool, profileKnown);
    QFETCH(std::optional<int>, number);

    // textBytes() takes no table argument and encodes for WPC1252. Its bytes print correctly under
    // both profiles only as long as both names lead to that same table.
    QCOMPARE(codeTableUtf8OfDefaultProfile, codeTableWpc1252);
    QCOMPARE(codeTableCp1252OfXpN160iProfile, codeTableWpc1252);

    const std::optional<CapabilityProfile> loaded = CapabilityProfile::load(profile);
    QCOMPARE(loaded.has_value(), profileKnown);
    // An unknown profile ends the test here, before anything dereferences the empty optional.
    if (!loaded)
        return;
    QCOMPARE(loaded->codeTable(table), number);
    Generator generator(Paper::Mm80, *loaded);
    // The generator must agree with the profile it was given: it returns a selection exactly when
    // the profile has a number for the table, and 16 then shows up as 0x10 in ESC t.
    const std::optional<QByteArray> selection = generator.setGlobalCodeTable(table);
    QCOMPARE(selection.has_value(), number.has_value());
    if (number)
        COMPARE_BYTES(*selection, hex("1B 74 nn", *number));
}

// Expected bytes with accents are joined from pieces through hex(). An escape such as \xE9
// directly before the letter e would swallow that letter as another hex digit.
void TestEscPosGenerator::textBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("ASCII as it is") << u"2 x Tea"_s << QByteArray("2 x Tea");
    QTest::newRow("Latin-1 one byte each")
        << u"Caf\u00E9 cr\u00E8me \u00BD"_s << hex("43 61 66 E9 20 63 72 E8 6D 65 20 BD");
    // Typographic characters are replaced by plain ASCII ones: the curly apostrophe and the acute
    // accent become ', the guillemet becomes ", the no-break space a blank and the bullet a full
    // stop. The curly double quotes below are not among them and keep their code page bytes.
    QTest::newRow("typographic replacements") << u"Joe\u2019s caf\u00E9\u00B4 \u00BBhot\u00BB\u00A0\u2022"_s
                                              << QByteArray("Joe's caf") + hex("E9") + "' \"hot\" .";
    QTest::newRow("Cr\u00E8me br\u00FBl\u00E9e and Jalape\u00F1o: one byte each")
        << u"Cr\u00E8me br\u00FBl\u00E9e, Jalape\u00F1o"_s
        << QByteArray("Cr" + hex("E8") + "me br" + hex("FB") + "l" + hex("E9") + "e, Jalape" + hex("F1") + "o");
    // The code table every job selects is WPC1252, which holds these at 0x80 to 0x9F.
    QTest::newRow("WPC1252's characters beyond Latin-1 in their own bytes")
        << u"Fish \u2013 chips \u20AC5 \u201Cnew\u201D \u2014 \u2026 \u0152uf \u2122"_s
        << QByteArray("Fish " + hex("96") + " chips " + hex("80") + "5 " + hex("93") + "new" + hex("94") + " "
               + hex("97") + " " + hex("85") + " " + hex("8C") + "uf " + hex("99"));
    QTest::newRow("a Chinese name: one ? per character") << u"\u5BAB\u4FDD\u9E21\u4E01 Tea"_s << QByteArray("???? Tea");
    // In UTF-16 this character is a pair of two units; it counts as one character and must not
    // print as two question marks.
    QTest::newRow("a character outside the BMP is one ?") << u"Tea \U0001F375!"_s << QByteArray("Tea ?!");
    // U+0080 to U+009F are controls: written as bytes they would print as WPC1252's euro sign, dashes and quotes.
    QTest::newRow("C1 control characters become blanks") << u"a\u0085b\u009Bc\u0080d"_s << QByteArray("a b c d");
    QTest::newRow("a lone surrogate is one ?") << QString(QString(QChar(0xD800)) + u"x"_s) << QByteArray("?x");
    // The input spells the same five bytes that drawer() sends, 1B 70 30 33 30. Turning ESC into a
    // blank leaves harmless digits on the paper.
    QTest::newRow("ESC p in a name cannot open the drawer") << u"Tea\u001Bp0\u0033\u0030"_s << QByteArray("Tea p030");
    // GS V 0 is the cut command that ends cut(). Each control becomes exactly one blank and is not
    // dropped, so the words around a line feed or tab stay apart.
    QTest::newRow("GS V, LF, TAB, DEL and NUL become blanks")
        << QString(u"a\u001DV0\nb\tc\u007Fd"_s + QChar(0) + u"e"_s) << QByteArray("a V0 b c d e");
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestEscPosGenerator::textBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    COMPARE_BYTES(escpos::textBytes(text), bytes);
    // A text line carries exactly these bytes between its commands and its line feed.
    Generator generator = defaultGenerator(Paper::Mm80);
    // Nothing but the position and the Kanji cancel comes before the text, as the generator has
    // neither a table nor a changed style.
    COMPARE_BYTES(generator.text(text), hex("1B 24 00 00 1C 2E") + bytes + hex("0A"));
}

// The Q_OBJECT class is defined in a .cpp file, so the moc output has to be included after it;
// without that its meta-object is undefined at link time.
QTEST_GUILESS_MAIN(TestEscPosGenerator)
#include "tst_escpos_generator.moc"
