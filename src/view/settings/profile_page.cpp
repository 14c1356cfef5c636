/*
 * Reads the stored user once, in the constructor, and builds the page from it: the app bar, a gap,
 * and a card with the initial and three detail rows. Each resize runs fitCard, which sizes the
 * card and the gap from the whole window, not from the page's own area. The texts are not read
 * again while the page lives.
 */
#include "view/settings/profile_page.h"

#include "data/local_database.h"
#include "providers/ui.h"
#include "view/common_helper.h"
#include "view/responsive.h"
#include "view/styles.h"

#include <QLabel>
#include <QResizeEvent>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QString avatarInitial(const QString& name)
{
    // The first character as a reader sees it: a letter outside the basic plane is two UTF-16 units and a
    // letter with a combining accent two characters, and half of either shows as a broken glyph or a bare letter.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    // An "e" followed by a combining accent has its boundary at 2, so both characters are kept. An
    // empty name gives -1, which the next line turns into a length of 0.
    const qsizetype end = graphemes.toNextBoundary();
    return name.left(end > 0 ? end : 0).toUpper();
}

ProfilePage::ProfilePage(Ui& context, ConnectivityProvider& connectivity, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(u"ProfilePage"_s);
    const CommonHelper helper;
    setBackgroundColor(this, QColor::fromRgba(helper.cc.borderColor));
    // Taken once: text sizes and the gaps inside the card keep this class, while later resizes
    // adjust only the card's size and the top gap.
    const bool mobile = context.isMobile();
    const UserDetailsModel user = LocalDatabase::getUserDetailsWithoutAsync();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(
        helper.appbarCommon(u"Profile"_s, context, connectivity, [this] { popWithButtonSound(m_context); }));
    m_topGap = EmptyPadding::ph(mobile ? 10 : 20);
    layout->addWidget(m_topGap);

    m_card = new QWidget;
    m_card->setObjectName(u"profileCard"_s);
    setBackgroundColor(m_card, Qt::white);
    auto* card = new QVBoxLayout(m_card);
    card->setContentsMargins(20, 20, 20, 0);
    card->setSpacing(0);

    m_avatar = new QLabel(avatarInitial(user.name));
    m_avatar->setObjectName(u"profileAvatar"_s);
    m_avatar->setFixedSize(100, 100);
    m_avatar->setAlignment(Qt::AlignCenter);
    m_avatar->setFont(fontOf(42));
    // A radius of 50 on the fixed 100 by 100 label makes the square a full circle.
    m_avatar->setStyleSheet(u"QLabel { background: rgba(158, 158, 158, 51); color: #9E9E9E; border-radius: 50px; }"_s);
    card->addWidget(m_avatar, 0, Qt::AlignHCenter);
    if (mobile)
        card->addWidget(EmptyPadding::ph(20));

    const int around = mobile ? 10 : 20;
    // Captures by reference, so it must not outlive the constructor, where it is used.
    auto divider = [&] {
        card->addWidget(EmptyPadding::ph(around));
        card->addWidget(dividerCommon());
        card->addWidget(EmptyPadding::ph(around));
    };
    card->addWidget(detailsRow2(u"Username"_s, user.name, mobile));
    divider();
    card->addWidget(detailsRow2(u"Type"_s, user.type, mobile));
    divider();
    card->addWidget(detailsRow2(u"Email"_s, user.contact_email, mobile));
    card->addWidget(EmptyPadding::ph(40));
    // The card's height is fixed by fitCard; the stretch collects what is left below the last row.
    card->addStretch(1);

    layout->addWidget(m_card, 0, Qt::AlignHCenter | Qt::AlignTop);
    layout->addStretch(1);
}

QString ProfilePage::avatarText() const
{
    return m_avatar->text();
}

void ProfilePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitCard();
}

void ProfilePage::fitCard()
{
    const double width = screenWidth(this);
    const double height = screenHeight(this);
    // A 600 by 800 window gives a card of 600 by 400.
    if (Responsive::isMobile(width)) {
        m_card->setFixedSize(int(width), int(height / 2));
        m_topGap->setFixedHeight(10);
    } else {
        // The height follows the window's width here, not its height. A window 1000 wide is a
        // tablet and gives 588 by 400; one 1200 wide is a desktop and gives 705 by 360.
        m_card->setFixedSize(int(width / 1.7), int((Responsive::isTablet(width) ? 0.4 : 0.3) * width));
        m_topGap->setFixedHeight(20);
    }
}
