/*
 * Shows one item for ordering: a placeholder until the catalogue holds the item's details, then a
 * page that buildContent() makes from them. Changes of the catalogue go to onCatalogueChanged(),
 * which picks the page; changes of the order go to refreshMarks(), which runs the stored mark
 * updaters. A tap does not mark a tile directly: it calls OrderProvider, and the tiles, counts and
 * add button read their state back from there. onAddPressed() checks the choices and starts the
 * add, with m_adding holding off a second one. ProductDetails adds the desktop panel's size and
 * close cross, and ProductDetailsMobile selects the phone layout.
 */
#include "view/catalogue/product_details.h"

#include "model/html_entities.h"
#include "providers/audio_feedback.h"
#include "providers/cat_item_provider.h"
#include "providers/started_task.h"
#include "providers/order_provider.h"
#include "providers/product_texts.h"
#include "providers/table_provider.h"
#include "view/catalogue/catalogue_screens.h"
#include "view/catalogue/flow_layout.h"
#include "view/catalogue/product_photo.h"
#include "view/catalogue/shimmer.h"
#include "view/common_helper.h"
#include "view/constant_colors.h"
#include "view/custom_input.h"
#include "view/main_window.h"
#include "view/styles.h"
#include "view/text_label.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace ProductTexts;

namespace {

// buildContent() uses Circle for cooking references and single-choice add-on groups, and Box for
// the other groups.
enum class Mark { None, Circle, Box };

// A choice: its mark, its name and, below it, its price; drawn as plain text.
class ChoiceTile : public QAbstractButton
{
public:
    ChoiceTile(Mark mark, const QString& title, const QString& subtitle, int height, QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , m_mark(mark)
        , m_title(title)
        , m_subtitle(subtitle)
    {
        setObjectName(u"choiceTile"_s);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The title is painted and not set as the button's text, so assistive tools would find no
        // name without this.
        setAccessibleName(title);
    }

    // refreshMarks() calls this for each tile on every order change, so only a real change asks
    // for a repaint.
    void setChosen(bool chosen)
    {
        if (chosen != m_chosen) {
            m_chosen = chosen;
            update();
        }
    }
    bool isChosen() const { return m_chosen; }
    // Room kept at the right end for a stepper.
    void setTrailingRoom(int room) { m_trailing = room; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QColor::fromRgba(cc.borderColor));
        painter.setBrush(Qt::white);
        // Half a pixel inwards puts the 1 pixel outline on whole pixels; on the edge itself,
        // antialiasing would smear it and clip its outer half.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        const QColor primary = QColor::fromRgba(cc.primaryColor);
        // The mark is a 22 pixel square centred in the height: in a tile 70 high its top is at (70
        // - 22) / 2 = 24.
        const QRectF markBox(14, (height() - 22) / 2.0, 22, 22);
        if (m_mark == Mark::Circle) {
            painter.setPen(QPen(m_chosen ? primary : QColor::fromRgba(cc.paragraphColor), 2));
            painter.setBrush(m_chosen ? QBrush(primary) : Qt::NoBrush);
            painter.drawEllipse(markBox);
        } else if (m_mark == Mark::Box) {
            painter.setPen(QPen(m_chosen ? primary : QColor::fromRgba(cc.paragraphColor), 2));
            painter.setBrush(m_chosen ? QBrush(primary) : Qt::NoBrush);
            painter.drawRoundedRect(markBox, 3, 3);
        }
        // The tick is drawn relative to the mark's centre. In a tile 70 high the centre is (25,
        // 35), so the line runs from (20, 35) down to (23.5, 39) and up to (30.5, 31).
        if (m_chosen && m_mark != Mark::None) {
            painter.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF c = markBox.center();
            painter.drawPolyline(QPolygonF({c + QPointF(-5, 0), c + QPointF(-1.5, 4), c + QPointF(5.5, -4)}));
        }
        // With a mark the text starts at 48: 14 of margin, 22 of mark and 12 of gap.
        const int left = m_mark == Mark::None ? 14 : 48;
        // A tile 400 wide with a mark and 110 of trailing room leaves 400 - 48 - 10 - 110 = 232
        // pixels for the texts, which are elided to that width.
        const QRect area = rect().adjusted(left, 6, -10 - m_trailing, -6);
        const QFont titleFont = fontOf(16, 500);
        const QFont subFont = fontOf(14);
        painter.setPen(QColor::fromRgba(cc.headingColor));
        painter.setFont(titleFont);
        const QString title = QFontMetrics(titleFont).elidedText(m_title, Qt::ElideRight, area.width());
        if (m_subtitle.isEmpty()) {
            painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, title);
            return;
        }
        // The title sits on the bottom of the upper half and the subtitle hangs from the top of
        // the lower one, so the two stay together around the middle. At height 70 the area is 58
        // high and half is 29: the title's box starts at 6, the subtitle's at 6 + 29 + 2 = 37.
        const int half = area.height() / 2;
        painter.drawText(QRect(area.left(), area.top(), area.width(), half), Qt::AlignLeft | Qt::AlignBottom, title);
        painter.setPen(QColor::fromRgba(cc.paragraphColor));
        painter.setFont(subFont);
        painter.drawText(QRect(area.left(), area.top() + half + 2, area.width(), half - 2),
            Qt::AlignLeft | Qt::AlignTop, QFontMetrics(subFont).elidedText(m_subtitle, Qt::ElideRight, area.width()));
    }

private:
    Mark m_mark;
    QString m_title;
    QString m_subtitle;
    bool m_chosen = false;
    // Pixels at the right that the texts leave free; 0 unless the tile carries a stepper.
    int m_trailing = 0;
};

// A size tile: its label on up to five lines, filled in the accent colour when chosen.
class SizeTile : public QAbstractButton
{
public:
    SizeTile(const QString& label, int width, QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , m_label(label)
        , m_width(width)
    {
        setObjectName(u"sizeTile"_s);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(label);
    }
    void setChosen(bool chosen)
    {
        if (chosen != m_chosen) {
            m_chosen = chosen;
            update();
        }
    }
    bool isChosen() const { return m_chosen; }
    // The height follows from the label wrapped at the tile's width less 24, the two 12 pixel
    // insets that paintEvent() uses; both must change together or the text is measured and drawn
    // at different widths. A text 22 high gives max(50, 46) = 50, one 66 high gives 90. Without a
    // given width, the label's advance plus 40 leaves 16 to spare, so it is not wrapped for lack
    // of room.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(fontOf(17, 500));
        const int width = m_width > 0 ? m_width : metrics.horizontalAdvance(m_label) + 40;
        const QRect text = metrics.boundingRect(QRect(0, 0, width - 24, 5 * metrics.lineSpacing()),
            Qt::TextWordWrap | Qt::AlignCenter, m_label);
        return {width, std::max(50, text.height() + 24)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A chosen tile has no outline, only the fill; its text turns white to stand out on the
        // accent colour.
        painter.setPen(m_chosen ? Qt::NoPen : QPen(QColor::fromRgba(cc.borderColor)));
        painter.setBrush(m_chosen ? QColor::fromRgba(cc.primaryColor) : QColor(Qt::white));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.setPen(m_chosen ? QColor(Qt::white) : QColor::fromRgba(cc.paragraphColor));
        painter.setFont(fontOf(17, 500));
        painter.drawText(rect().adjusted(12, 8, -12, -8), Qt::TextWordWrap | Qt::AlignCenter, m_label);
    }

private:
    QString m_label;
    // Width in pixels, or 0 to take the width from the label.
    int m_width;
    bool m_chosen = false;
};

// The radius of half the side makes the button round: side 50 gives radius 25 and font size 29,
// side 30 gives 15 and 19. The object name follows from the text, with anything but "+" named as
// the minus button. The button has no parent yet, so the caller must add it to a widget's layout,
// which takes it over.
QToolButton* stepButton(const QString& text, int side)
{
    auto* button = new QToolButton;
    button->setObjectName(text == u"+" ? u"plusButton"_s : u"minusButton"_s);
    button->setText(text);
    button->setFixedSize(side, side);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(fontOf(side / 2 + 4, 600));
    button->setStyleSheet(u"QToolButton { background: %1; color: white; border: none; border-radius: %2px; }"_s.arg(
        cssColor(cc.primaryColor), QString::number(side / 2)));
    return button;
}

// The header of a cooking or add-on section: title, "Mandatory" or "Optional", and the subtitle.
QWidget* sectionHeader(const QString& title, const QString& subtitle, bool compulsory, bool phone)
{
    auto* header = new QWidget;
    header->setObjectName(u"sectionHeader"_s);
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 16, 0, 8);
    layout->setSpacing(2);
    TextLabel* name = textOf(title, 20, 600, QColor::fromRgba(cc.headingColor));
    TextLabel* mark = textOf(compulsory ? u"Mandatory"_s : u"Optional"_s, 15, 500,
        compulsory ? QColor::fromRgba(cc.dangerColor) : QColor::fromRgba(cc.paragraphColor));
    TextLabel* sub = textOf(subtitle, 15, 400, QColor::fromRgba(cc.paragraphColor));
    // The phone stacks the mark above the title; the desktop puts both on one line, with the title
    // stretching and pushing the mark to the right end.
    if (phone) {
        layout->addWidget(mark);
        layout->addWidget(name);
    } else {
        auto* line = new QHBoxLayout;
        line->addWidget(name, 1);
        line->addWidget(mark, 0, Qt::AlignRight | Qt::AlignVCenter);
        layout->addLayout(line);
    }
    layout->addWidget(sub);
    return header;
}

// A value that holds no string gives an empty one. buildContent() and preselect() both read
// through here, so a tap and the preselection hand the order the same text.
QString cookingValue(const BoxValue& value)
{
    if (const QString* text = value.getIf<QString>())
        return *text;
    return QString();
}

} // namespace

ProductDetailsView::ProductDetailsView(const CatalogueScreens& screens, bool phone, QWidget* parent)
    : QWidget(parent)
    , m_screens(screens)
    , m_phone(phone)
{
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // Built first, because onCatalogueChanged() below may make it the current page at once. It
    // already reads m_phone and the window from the members set above.
    m_placeholder = buildPlaceholder();
    m_stack->addWidget(m_placeholder);
    connect(&screens.catalogue, &CatItemProvider::changed, this, &ProductDetailsView::onCatalogueChanged);
    connect(&screens.order, &OrderProvider::changed, this, &ProductDetailsView::refreshMarks);
    // The details may have arrived before the screen was made.
    onCatalogueChanged();
}

ProductDetailsView::~ProductDetailsView() = default;

int ProductDetailsView::windowWidth() const
{
    // The terminal's window, also while the details are made and not yet placed in it (the one-tap
    // add opens them with the item already loaded).
    return m_screens.window.width();
}

bool ProductDetailsView::isPlaceholderShown() const
{
    return m_stack->currentWidget() == m_placeholder;
}

// Chooses the page for the catalogue's present state. A missing or an empty item id both count as
// no details, and show the placeholder.
void ProductDetailsView::onCatalogueChanged()
{
    const QString itemId = m_screens.catalogue.itemDetails.item_id.value_or(QString());
    if (itemId.isEmpty()) {
        m_stack->setCurrentWidget(m_placeholder);
        return;
    }
    // Rebuilt only for another item, so that the typed note and the scroll position stay.
    if (m_content && itemId == m_builtItemId)
        return;
    buildContent();
}

// Makes a grey sketch of the details page; the caller stores it and adds it to the stack. Block
// widths are fractions of the window's width, taken as at least 400: at 1050 a size block is 150
// wide and a group's heading 525. The width used is kept in m_placeholderWidth, from which
// resizeEvent() tells whether the sketch is out of date.
QWidget* ProductDetailsView::buildPlaceholder()
{
    const int w = std::max(400, windowWidth());
    m_placeholderWidth = w;
    auto* page = new QWidget;
    page->setObjectName(u"productDetailsShimmer"_s);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, m_phone ? 10 : 40, 20, 20);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new ShimmerBlock(0, 225));
    left->addWidget(new ShimmerBlock(40, 20));
    auto* sizes = new QHBoxLayout;
    sizes->setSpacing(10);
    for (int i = 0; i < 3; ++i)
        sizes->addWidget(new ShimmerBlock(w / 7, 50));
    sizes->addStretch(1);
    left->addLayout(sizes);
    auto* right = new QVBoxLayout;
    right->addWidget(new ShimmerBlock(40, 20));
    right->addWidget(new ShimmerBlock(0, 220));
    right->addStretch(1);
    top->addLayout(left, 1);
    top->addLayout(right, 1);
    column->addLayout(top);
    for (int group = 0; group < 3; ++group) {
        column->addWidget(new ShimmerBlock(w / 2, 55, 7));
        auto* grid = new QGridLayout;
        for (int cell = 0; cell < 4; ++cell) {
            auto* choice = new QWidget;
            choice->setFixedHeight(70);
            auto* row = new QHBoxLayout(choice);
            row->addWidget(new ShimmerBlock(25, 25, 12));
            auto* texts = new QVBoxLayout;
            texts->addWidget(new ShimmerBlock(w / 7, 20));
            texts->addWidget(new ShimmerBlock(w / 10, 15));
            row->addLayout(texts);
            row->addStretch(1);
            // Two cells to a row: cells 0 to 3 go to (0,0), (0,1), (1,0) and (1,1).
            grid->addWidget(choice, cell / 2, cell % 2);
        }
        column->addLayout(grid);
    }
    column->addStretch(1);
    // Inside a scroll area the column's full height does not become the least height of the page,
    // and through the stack of the whole view.
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    auto* bottom = new QHBoxLayout;
    auto* stepper = new QHBoxLayout;
    // As on the finished page, only the desktop form has a stepper in the bottom bar, and the
    // shares of 7 and 4 below match that page's bar too.
    if (!m_phone) {
        stepper->addWidget(new ShimmerBlock(50, 50, 25));
        stepper->addWidget(new ShimmerBlock(30, 25));
        stepper->addWidget(new ShimmerBlock(50, 50, 25));
    }
    stepper->addStretch(1);
    bottom->addLayout(stepper, 7);
    bottom->addWidget(new ShimmerBlock(w / 7, 55), 4, Qt::AlignRight);
    layout->addLayout(bottom);
    return page;
}

// Replaces the content page by one for the loaded item. The order matters: the old page and its
// updaters go first, then the parts are made, placed in the phone's or the desktop's arrangement
// and shown, and last the quantity, marks and preselection are brought into line. The click
// handlers capture ids, indexes and texts by value, since the local copy of the details is gone
// when they run.
void ProductDetailsView::buildContent()
{
    CatItemProvider& catalogue = m_screens.catalogue;
    OrderProvider& order = m_screens.order;
    const ItemDetailsModel details = catalogue.itemDetails;
    const QString itemId = details.item_id.value_or(QString());
    const QString sign = catalogue.itemCurrencySign;
    const bool variable = isVariable(details);
    const QList<Price> prices = details.prices.value_or(QList<Price>());
    const double window = windowWidth();

    // Deletion is put off to the event loop, so that a handler of a widget on the old page that is
    // still running can finish.
    if (m_content) {
        m_stack->removeWidget(m_content);
        m_content->deleteLater();
    }
    // The updaters hold plain pointers to the old page's tiles. They must go with that page, or
    // the next refreshMarks() would call into deleted widgets.
    m_markUpdaters.clear();
    m_note.clear();
    m_adding = false;
    m_builtItemId = itemId;
    // A count already held for the item is kept. A missing one starts at 1, the same value that
    // refreshMarks() and onAddPressed() fall back to.
    if (!order.orderCartItemCount.contains(itemId))
        order.orderCartItemCount.insert(itemId, 1);

    m_content = new QWidget;
    m_content->setObjectName(u"productDetailsContent"_s);
    auto* outer = new QVBoxLayout(m_content);
    // The dialog's close cross sits above the content.
    outer->setContentsMargins(m_phone ? 0 : 20, m_phone ? 0 : 50, m_phone ? 0 : 20, m_phone ? 10 : 20);
    outer->setSpacing(10);

    auto* body = new QWidget;
    body->setObjectName(u"productDetailsBody"_s);
    setBackgroundColor(body, Qt::white);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(m_phone ? 15 : 0, 0, m_phone ? 15 : 0, 10);
    column->setSpacing(8);

    TextLabel* name = textOf(details.item_name.value_or(QString()), 24, 600, QColor::fromRgba(cc.headingColor));
    name->setObjectName(u"detailsName"_s);
    auto* photo = new ProductPhoto(details.photo.value_or(QString()), m_phone ? 220 : 0, 8);

    auto* noteLabel = textOf(u"Special instructions"_s, 18, 600, QColor::fromRgba(cc.labelColor));
    // Both forms of the field are made on m_note, from which onAddPressed() reads the text. The
    // casts give the two branches one common type.
    QWidget* noteField = m_phone ? static_cast<QWidget*>(new TextareaFieldMobile(m_note))
                                 : static_cast<QWidget*>(new TextareaField(m_note));
    noteField->setObjectName(u"noteField"_s);

    // The count of a sized item.
    QWidget* stepper = nullptr;
    if (!variable) {
        stepper = new QWidget;
        stepper->setObjectName(u"countStepper"_s);
        auto* row = new QHBoxLayout(stepper);
        row->setContentsMargins(0, 0, 0, 0);
        QToolButton* minus = stepButton(u"-"_s, 50);
        QToolButton* plus = stepButton(u"+"_s, 50);
        m_count = new QLabel;
        m_count->setTextFormat(Qt::PlainText);
        m_count->setFont(fontOf(22, 600));
        setTextColor(m_count, QColor::fromRgba(cc.headingColor));
        m_count->setObjectName(u"countLabel"_s);
        m_count->setAlignment(Qt::AlignCenter);
        m_count->setMinimumWidth(50);
        row->addWidget(minus);
        row->addWidget(m_count);
        row->addWidget(plus);
        row->addStretch(1);
        // The handler changes only the order's count; the label is written by refreshMarks() when
        // the order reports a change.
        connect(minus, &QToolButton::clicked, this, [this, itemId] {
            AudioFeedback::playButtonSound();
            m_screens.order.updatingOrderCartItemCount(false, itemId);
        });
        connect(plus, &QToolButton::clicked, this, [this, itemId] {
            AudioFeedback::playButtonSound();
            m_screens.order.updatingOrderCartItemCount(true, itemId);
        });
    } else {
        // The former page's label is deleted with that page, so the pointer has to be cleared;
        // refreshMarks() skips the count when it is null.
        m_count = nullptr;
    }

    // Sizes, or the quantity of a variable-priced item.
    QWidget* sizesOrQuantity = new QWidget;
    if (!variable) {
        sizesOrQuantity->setObjectName(u"sizeTiles"_s);
        auto* flow = new FlowLayout(sizesOrQuantity, m_phone ? 8 : 14);
        flow->setCentered(prices.size() > 1);
        for (const Price& price : prices) {
            // The undecoded label is also the tile's identity: it is what selectItemDeal()
            // receives here and in preselect(), and what the updater compares with
            // selectedItemDeal. Only the text shown is decoded. Decoding the label for one of
            // these uses alone would leave tiles with entities in their names unmarked.
            const QString label = sizeLabel(sign, price);
            // A desktop tile takes 43% of the window. At 1000 pixels that is 430, so two tiles and
            // the 14 given to the flow make 874, within the 930 left inside the panel's margins.
            auto* tile = new SizeTile(decodeHtmlEntities(label), m_phone ? 0 : int(window * 0.43));
            flow->addWidget(tile);
            const QString size = price.size.value_or(QString());
            const QString priceText = sizePriceText(price).value_or(u"0.0"_s);
            connect(tile, &QAbstractButton::clicked, this, [this, label, size, priceText, itemId] {
                AudioFeedback::playButtonSound();
                m_screens.order.selectItemDeal(label, size, priceText, itemId);
            });
            m_markUpdaters.append([this, tile, label] { tile->setChosen(m_screens.order.selectedItemDeal == label); });
        }
    } else {
        sizesOrQuantity->setObjectName(u"variableBlock"_s);
        // Both layouts are held as their shared base QBoxLayout, so that the code below can add
        // widgets and a stretch to either.
        auto* block = m_phone ? static_cast<QBoxLayout*>(new QVBoxLayout(sizesOrQuantity))
                              : static_cast<QBoxLayout*>(new QHBoxLayout(sizesOrQuantity));
        block->setContentsMargins(0, 8, 0, 0);
        // An item may come without prices, and first() must not be called on an empty list; the
        // label then gets no price.
        const std::optional<Price> first = prices.isEmpty() ? std::nullopt : std::optional<Price>(prices.first());
        TextLabel* label = textOf(variableLabel(sign, first), 18, 600, Qt::white);
        label->setObjectName(u"variableLabel"_s);
        label->setMaxLines(m_phone ? 3 : 0);
        label->setElided(m_phone);
        label->setContentsMargins(14, 12, 14, 12);
        label->setAutoFillBackground(true);
        setBackgroundColor(label, QColor::fromRgba(cc.primaryColor));
        // The text lives in the catalogue's controller and not in this view, so it outlasts the
        // page. onChanged sends each edit to onQuantityEdited().
        auto* input = new CustomInput(catalogue.variablePriceQuantityController, u"Enter quantity"_s,
            TextInputAction::done, {},
            {.isNumberField = true, .marginBottom = 0, .paddingVertical = 14,
                .onChanged = [this](const QString& text) { onQuantityEdited(text); }});
        input->setObjectName(u"quantityField"_s);
        if (!m_phone)
            input->setFixedWidth(int(window / 4));
        block->addWidget(label, 0, m_phone ? Qt::Alignment() : Qt::AlignVCenter);
        block->addWidget(input, m_phone ? 0 : 0);
        if (!m_phone)
            block->addStretch(1);
    }

    // Cooking references.
    QWidget* cooking = nullptr;
    const BoxValue::Map cookingRefs = details.cooking_ref.value_or(BoxValue::Map());
    if (!cookingRefs.isEmpty()) {
        cooking = new QWidget;
        cooking->setObjectName(u"cookingSection"_s);
        auto* section = new QVBoxLayout(cooking);
        section->setContentsMargins(0, 0, 0, 0);
        section->addWidget(sectionHeader(u"Cooking Reference"_s, u"Choose at least 1"_s, true, m_phone));
        auto* grid = new QGridLayout;
        grid->setSpacing(10);
        const int columns = m_phone ? 1 : 2;
        for (qsizetype i = 0; i < cookingRefs.size(); ++i) {
            // As with the sizes, the raw value goes to the order and into the comparison, while
            // the tile shows the decoded text.
            const QString value = cookingValue(cookingRefs[i].second);
            auto* tile = new ChoiceTile(Mark::Circle, decodeHtmlEntities(value), {}, m_phone ? 50 : 70);
            // With two columns choice 3 lands in row 1, column 1; with the phone's single column
            // the row is simply the index.
            grid->addWidget(tile, int(i) / columns, int(i) % columns);
            connect(tile, &QAbstractButton::clicked, this, [this, value] {
                AudioFeedback::playButtonSound();
                m_screens.order.selectItemCookingRef(value);
            });
            m_markUpdaters.append([this, tile, value] { tile->setChosen(m_screens.order.selectedCookingRef == value); });
        }
        section->addLayout(grid);
    }

    // Add-on groups.
    QList<QWidget*> groups;
    const QList<AddonItem> addonGroups = details.addon_item.value_or(QList<AddonItem>());
    for (qsizetype g = 0; g < addonGroups.size(); ++g) {
        const AddonItem& group = addonGroups[g];
        const GroupKind kind = groupKind(group);
        const int most = groupMax(group);
        auto* widget = new QWidget;
        widget->setObjectName(u"addonSection"_s);
        auto* section = new QVBoxLayout(widget);
        section->setContentsMargins(0, 0, 0, 0);
        section->addWidget(sectionHeader(
            decodeHtmlEntities(group.subcat_name.value_or(QString())), getTheSubTitle(group), isCompulsory(group), m_phone));
        auto* grid = new QGridLayout;
        grid->setSpacing(10);
        const int columns = m_phone ? 1 : 2;
        const QList<SubItem> choices = group.sub_item.value_or(QList<SubItem>());
        // The order knows groups and choices by their position in the details, and onAddPressed()
        // looks groups up by the same position. If groups or choices are ever sorted or filtered
        // for display, these indexes must still be those of the stored lists.
        const int groupIndex = int(g);
        for (qsizetype c = 0; c < choices.size(); ++c) {
            const SubItem& choice = choices[c];
            const int choiceIndex = int(c);
            const QString price = choice.price.value_or(QString());
            const Mark mark = kind == GroupKind::Single ? Mark::Circle : Mark::Box;
            const int height = m_phone && mark == Mark::Box ? 65 : 70;
            auto* tile = new ChoiceTile(mark, decodeHtmlEntities(choice.sub_item_name.value_or(QString())),
                choice.pretty_price.value_or(QString()), height);
            grid->addWidget(tile, choiceIndex / columns, choiceIndex % columns);
            connect(tile, &QAbstractButton::clicked, this, [this, groupIndex, choiceIndex, price, kind, most] {
                AudioFeedback::playButtonSound();
                AddonChoiceOptions options;
                // A single-choice group is sent a limit of 1 whatever groupMax() gave; the others
                // pass on the group's own limit. A tap on the tile itself carries the quantity 1.
                if (kind == GroupKind::Single) {
                    options.isOnlyOneSelectable = true;
                    options.subItemMaxAllowed = 1;
                } else {
                    options.subItemMaxAllowed = most;
                }
                m_screens.order.selectAddonItemIndexSaving(groupIndex, choiceIndex, 1, price, m_screens.window, options);
            });
            // Reads the quantity from the order at the moment of the call, not as it was when the
            // page was built. No value means that the group has no entry or that this choice is
            // not in it: with group 0 holding choice 2 at quantity 3, choice 2 gives 3 and choice
            // 1 gives nothing.
            auto chosenQty = [this, groupIndex, choiceIndex]() -> std::optional<int> {
                const auto* chosen = m_screens.order.selectedAddonItemsIndexes.find(groupIndex);
                if (!chosen)
                    return std::nullopt;
                const int* qty = chosen->find(choiceIndex);
                return qty ? std::optional<int>(*qty) : std::nullopt;
            };
            // The stepper is laid out on top of the tile, and its buttons take their own clicks,
            // so a step does not also count as a tap on the tile. The texts stop 120 from the
            // right edge (110 and the tile's own 10): the two buttons and the number use 90 of
            // that, the margin 10, and the rest is for the gaps.
            if (kind == GroupKind::Multiple) {
                tile->setTrailingRoom(110);
                auto* steps = new QHBoxLayout(tile);
                steps->setContentsMargins(0, 0, 10, 0);
                steps->addStretch(1);
                QToolButton* minus = stepButton(u"-"_s, 30);
                QToolButton* plus = stepButton(u"+"_s, 30);
                QLabel* qty = textOf(u"1"_s, 16, 600, QColor::fromRgba(cc.headingColor));
                qty->setObjectName(u"addonQty"_s);
                qty->setAlignment(Qt::AlignCenter);
                qty->setFixedWidth(30);
                steps->addWidget(minus);
                // Centred on the buttons' line; stretched to the tile the text would sit on its top edge.
                steps->addWidget(qty, 0, Qt::AlignVCenter);
                steps->addWidget(plus);
                connect(plus, &QToolButton::clicked, this, [this, groupIndex, choiceIndex, price, chosenQty] {
                    AudioFeedback::playButtonSound();
                    // Only a chosen choice steps: a removal of one not chosen would read no quantity.
                    const std::optional<int> shown = chosenQty();
                    if (!shown)
                        return;
                    m_screens.order.selectAddonItemIndexSaving(
                        groupIndex, choiceIndex, *shown + 1, price, m_screens.window, {.shouldUpdateQty = true});
                });
                connect(minus, &QToolButton::clicked, this, [this, groupIndex, choiceIndex, price, chosenQty] {
                    AudioFeedback::playButtonSound();
                    const std::optional<int> shown = chosenQty();
                    if (!shown)
                        return;
                    // From 3 the quantity goes to 2 and then 1; the next press removes the choice,
                    // so a quantity of 0 is not sent.
                    if (*shown >= 2)
                        m_screens.order.selectAddonItemIndexSaving(
                            groupIndex, choiceIndex, *shown - 1, price, m_screens.window, {.shouldUpdateQty = true});
                    else
                        m_screens.order.selectAddonItemIndexSaving(
                            groupIndex, choiceIndex, 1, price, m_screens.window, {.shouldBeRemoved = true});
                });
                // A choice not yet chosen shows 1, the quantity a tap on it would ask for.
                m_markUpdaters.append([qty, chosenQty] { qty->setText(QString::number(chosenQty().value_or(1))); });
            }
            m_markUpdaters.append([tile, chosenQty] { tile->setChosen(chosenQty().has_value()); });
        }
        section->addLayout(grid);
        groups.append(widget);
    }

    m_addButton = new QPushButton;
    m_addButton->setObjectName(u"addButton"_s);
    m_addButton->setFocusPolicy(Qt::NoFocus);
    m_addButton->setCursor(Qt::PointingHandCursor);
    m_addButton->setFont(fontOf(18, 600));
    // Room for the text plus padding: 18 * 2 + 22 = 58 on the phone, 23 * 2 + 22 = 68 on the
    // desktop.
    m_addButton->setMinimumHeight(m_phone ? 18 * 2 + 22 : 23 * 2 + 22);
    m_addButton->setStyleSheet(u"QPushButton { background: %1; color: white; border: none; border-radius: 8px; }"
                               u"QPushButton:disabled { background: %2; }"_s.arg(
                                   cssColor(cc.primaryColor), cssColor(cc.primaryLightColor)));
    connect(m_addButton, &QPushButton::clicked, this, &ProductDetailsView::onAddPressed);

    // The phone puts all parts in one scrolling column, with the stepper under the photo and the
    // note last. The desktop sets photo and name beside the note, and leaves the stepper for the
    // bar below the scroll area, where it stays in view.
    if (m_phone) {
        column->addWidget(name);
        column->addWidget(photo);
        if (stepper)
            column->addWidget(stepper);
        column->addWidget(sizesOrQuantity);
        if (cooking)
            column->addWidget(cooking);
        for (QWidget* group : groups)
            column->addWidget(group);
        column->addWidget(noteLabel);
        column->addWidget(noteField);
    } else {
        auto* top = new QHBoxLayout;
        top->setSpacing(20);
        auto* left = new QVBoxLayout;
        left->addWidget(photo);
        left->addWidget(name);
        left->addStretch(1);
        auto* right = new QVBoxLayout;
        right->addWidget(noteLabel);
        right->addWidget(noteField);
        right->addStretch(1);
        top->addLayout(left, 1);
        top->addLayout(right, 1);
        column->addLayout(top);
        column->addWidget(sizesOrQuantity);
        if (cooking)
            column->addWidget(cooking);
        for (QWidget* group : groups)
            column->addWidget(group);
    }
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"detailsScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Called once the body has its layout, which QScrollArea needs in order to size it. The scroll
    // area then owns the body.
    scroll->setWidget(body);
    MyCustomScrollBehavior::apply(scroll);
    outer->addWidget(scroll, 1);

    if (m_phone) {
        auto* bottom = new QHBoxLayout;
        bottom->setContentsMargins(20, 0, 20, 0);
        bottom->addWidget(m_addButton);
        outer->addLayout(bottom);
    } else {
        auto* bottom = new QHBoxLayout;
        // The cell is added even when a variable-priced item leaves it empty, so that the add
        // button keeps its 4 of 11 shares of the bar.
        auto* stepperCell = new QWidget;
        auto* stepperRow = new QHBoxLayout(stepperCell);
        stepperRow->setContentsMargins(0, 0, 0, 0);
        if (stepper)
            stepperRow->addWidget(stepper);
        bottom->addWidget(stepperCell, 7);
        bottom->addWidget(m_addButton, 4);
        outer->addLayout(bottom);
    }

    m_stack->addWidget(m_content);
    m_stack->setCurrentWidget(m_content);
    if (variable) {
        // The phone grid leaves a quantity typed for another item in the field, while
        // every opener has reset the price to this item's: the engine takes the quantity shown, at
        // this item's unit price, so that the add button and the add do not carry the other item's.
        catalogue.variablePriceQuantity = 0;
        const QString typed = catalogue.variablePriceQuantityController.text();
        // A leftover text that is not a plain number counts as 0, as in onQuantityEdited(), but
        // without a message, since the user has typed nothing on this page.
        if (!typed.isEmpty())
            order.updateVariablePriceItemQuantity(plainQuantity(typed).value_or(0), {details, std::nullopt});
    }
    // The new tiles are unmarked and the count and add button have no text until this runs;
    // waiting for the next order change would show them that way.
    refreshMarks();
    // Only the latest item is remembered, so going from one item to another and back preselects
    // again. The timer is bound to this view and does not fire once the view is destroyed.
    if (m_preselectedItemId != itemId) {
        m_preselectedItemId = itemId;
        // After the first frame, as a tap on the first size and cooking reference would, without the sound.
        QTimer::singleShot(0, this, [this] { preselect(); });
    }
}

// Gives the order a first size and cooking reference, so the page does not open with nothing
// chosen. Items with a variable price have no size to choose, and empty lists are passed over.
void ProductDetailsView::preselect()
{
    const ItemDetailsModel& details = m_screens.catalogue.itemDetails;
    // This runs one turn of the event loop after the build, when the catalogue may already hold
    // another item or none; its choices must not be made for the item built here.
    if (details.item_id.value_or(QString()) != m_builtItemId)
        return;
    const QList<Price> prices = details.prices.value_or(QList<Price>());
    if (!isVariable(details) && !prices.isEmpty()) {
        const Price& first = prices.first();
        // The arguments are made just as for the first size tile's click, down to "0.0" for a
        // missing price, so that the tile's updater recognises its label.
        m_screens.order.selectItemDeal(sizeLabel(m_screens.catalogue.itemCurrencySign, first),
            first.size.value_or(QString()), sizePriceText(first).value_or(u"0.0"_s), m_builtItemId);
    }
    const BoxValue::Map cookingRefs = details.cooking_ref.value_or(BoxValue::Map());
    if (!cookingRefs.isEmpty())
        m_screens.order.selectItemCookingRef(cookingValue(cookingRefs.first().second));
}

// Copies the order's state to the page: marks and add-on quantities through the updaters, then the
// count and the price on the add button. Until a page has been built there is nothing to refresh.
void ProductDetailsView::refreshMarks()
{
    if (!m_content)
        return;
    const OrderProvider& order = m_screens.order;
    for (const auto& update : std::as_const(m_markUpdaters))
        update();
    if (m_count)
        m_count->setText(QString::number(order.orderCartItemCount.value(m_builtItemId, 1)));
    if (m_addButton) {
        m_addButton->setText(addLabel(m_screens.catalogue.itemCurrencySign, order.cartItemPrice));
        // The add ended and the details are still open (a refusal): the button works again.
        if (m_adding && !order.isAdding)
            m_adding = false;
        m_addButton->setEnabled(!m_adding);
    }
}

// Runs on each edit, so that the add button's price follows the typing. An empty or malformed text
// sets the quantity to 0 and does not leave the last good amount in the price.
void ProductDetailsView::onQuantityEdited(const QString& text)
{
    Ui& ui = m_screens.window;
    const VariablePriceItem item {m_screens.catalogue.itemDetails, std::nullopt};
    // The text as typed: blanks alone are not empty, and not a number either.
    if (text.isEmpty()) {
        ui.showMsg(enterValidQuantity);
        m_screens.order.updateVariablePriceItemQuantity(0, item);
        return;
    }
    const std::optional<double> quantity = plainQuantity(text);
    if (!quantity) {
        m_screens.order.updateVariablePriceItemQuantity(0, item);
        ui.showMsg(enterValidNumber);
        return;
    }
    m_screens.order.updateVariablePriceItemQuantity(*quantity, item);
}

// The checks go in the order cooking reference, mandatory add-ons, quantity. The first that fails
// shows its message and returns before m_adding is set, so the button stays usable. The details
// are copied, so the checks and the add work on the same item.
void ProductDetailsView::onAddPressed()
{
    if (m_adding || !m_content)
        return;
    CatItemProvider& catalogue = m_screens.catalogue;
    OrderProvider& order = m_screens.order;
    MainWindow& window = m_screens.window;
    const ItemDetailsModel details = catalogue.itemDetails;
    AudioFeedback::playButtonSound();

    if (!details.cooking_ref.value_or(BoxValue::Map()).isEmpty() && order.selectedCookingRef.isEmpty()) {
        AudioFeedback::playFailureSound();
        window.showMsg(selectCookingReference);
        return;
    }
    const QList<AddonItem> groups = details.addon_item.value_or(QList<AddonItem>());
    for (qsizetype g = 0; g < groups.size(); ++g) {
        if (!isCompulsory(groups[g]))
            continue;
        const auto* chosen = order.selectedAddonItemsIndexes.find(int(g));
        // A group may have an entry with no choices in it, so finding the entry does not yet prove
        // that something was chosen.
        if (!chosen || chosen->size() == 0) {
            AudioFeedback::playFailureSound();
            window.showMsg(selectMandatoryAddons);
            return;
        }
    }
    const bool variable = isVariable(details);
    // The same trimmed text is checked and then passed to the add, so what is sent is exactly what
    // was checked.
    const QString quantity = catalogue.variablePriceQuantityController.text().trimmed();
    if (variable) {
        switch (checkQuantity(quantity)) {
        case QuantityCheck::Empty:
            window.showMsg(enterValidQuantity);
            return;
        case QuantityCheck::Malformed:
            window.showMsg(enterValidNumber);
            return;
        case QuantityCheck::Valid:
            break;
        }
    }

    const QString itemId = details.item_id.value_or(QString());
    const QString ownCatId = details.catId.value_or(QString());
    // The item's own category comes first; the category selected in the catalogue stands in when
    // the item names none.
    const QString catId = ownCatId.isEmpty() ? catalogue.selectedCategoryId : ownCatId;
    const QString notes = m_note.text().trimmed();
    const QString tableNo = m_screens.tables.selectedInactiveTable.id;
    AddToCartOptions options;
    options.selectedItem = details;
    // One add per opening: a second tap would add the item twice.
    m_adding = true;
    m_addButton->setEnabled(false);
    // A variable-priced item is sent with the typed quantity and the price worked out by the
    // order; a sized item with its stepper count, written as text, and the chosen size.
    if (variable) {
        startAndLogFailure(order.addToCartVariablePriceItem(catId, window, order.selectedCookingRef, window, itemId, notes,
                          quantity, tableNo, order.variablePriceItemPrice, options),
            u"adding a variable-priced item"_s);
    } else {
        const QString qty = QString::number(order.orderCartItemCount.value(itemId, 1));
        startAndLogFailure(order.addToCart(catId, window, order.selectedCookingRef, window, itemId, notes, qty,
                          order.selectedItemDealSize, tableNo, options),
            u"adding an item"_s);
    }
}

// Follows the window with the placeholder only while it is showing; the finished page is laid out
// by Qt.
void ProductDetailsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The placeholder's blocks are fractions of the window.
    const int w = std::max(400, windowWidth());
    // The change is measured from the width last built for, so small steps add up: built at 1000,
    // the placeholder stays at 1030 and is rebuilt at 1050. Widths below 400 count as 400 and
    // cause no rebuilding among themselves.
    if (std::abs(w - m_placeholderWidth) > 40 && isPlaceholderShown()) {
        QWidget* old = m_placeholder;
        m_placeholder = buildPlaceholder();
        // The new page is added and made current before the old one leaves. Removing the current
        // page first would make the stack switch to another page in between.
        m_stack->addWidget(m_placeholder);
        m_stack->setCurrentWidget(m_placeholder);
        m_stack->removeWidget(old);
        old->deleteLater();
    }
}

ProductDetails::ProductDetails(const CatalogueScreens& screens, QWidget* parent)
    : ProductDetailsView(screens, false, parent)
    , m_close(new QToolButton(this))
{
    setObjectName(u"productDetails"_s);
    // A plain QWidget subclass does not paint a style sheet's background by itself; without this
    // attribute the white rounded panel would be missing.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#productDetails { background: white; border-radius: 12px; }"_s);
    m_close->setObjectName(u"closeButton"_s);
    m_close->setText(u"\u2715"_s);
    m_close->setFont(fontOf(22, 600));
    m_close->setAutoRaise(true);
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setFixedSize(40, 40);
    connect(m_close, &QToolButton::clicked, this, [this] {
        AudioFeedback::playButtonSound();
        // The loaded details' cross forgets the typed quantity; the placeholder's does not.
        if (!isPlaceholderShown()) {
            m_screens.catalogue.variablePriceQuantity = 0;
            m_screens.catalogue.variablePriceQuantityController.clear();
        }
        m_screens.window.closeProductDetails();
    });
    // A page just added to the stack would lie over the cross. The base constructor made its
    // connection to the same signal earlier, and Qt calls slots in the order of connection, so the
    // page is in place when the cross is raised.
    connect(&screens.catalogue, &CatItemProvider::changed, m_close, [this] { m_close->raise(); });
    // The window less 15 on every side, also when the window changes size.
    setFixedSize(sizeHint());
    // sizeHint() depends on the window, so the panel has to hear of the window's own resizing. Qt
    // drops the filter when this object is destroyed.
    screens.window.installEventFilter(this);
}

// The window already has its new size when its resize event arrives, so sizeHint() reads the new
// one. The event is not swallowed here; the base class gives the answer.
bool ProductDetails::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_screens.window && event->type() == QEvent::Resize)
        setFixedSize(sizeHint());
    return ProductDetailsView::eventFilter(watched, event);
}

void ProductDetails::resizeEvent(QResizeEvent* event)
{
    ProductDetailsView::resizeEvent(event);
    // The cross is 40 wide, so this leaves 10 to its right. It ends at 6 + 40 = 46 from the top,
    // within the 50 that the desktop content keeps free.
    m_close->move(width() - 50, 6);
    m_close->raise();
}

QSize ProductDetails::sizeHint() const
{
    // The window less 15 on every side.
    const QSize window = m_screens.window.size();
    // A window of 1024 by 768 gives 994 by 738. Neither side goes below 300, so in a window 320
    // wide the panel is 300 and not 290.
    return {std::max(300, window.width() - 30), std::max(300, window.height() - 30)};
}

// The phone arrangement comes entirely from the true passed to the base; this constructor adds
// only the object name.
ProductDetailsMobile::ProductDetailsMobile(const CatalogueScreens& screens, QWidget* parent)
    : ProductDetailsView(screens, true, parent)
{
    setObjectName(u"productDetailsMobile"_s);
}
