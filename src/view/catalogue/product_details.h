#pragma once

// The item being configured: its photo and name, a note, the size tiles or the quantity of a
// variable-priced item, the cooking references, the add-on groups, the count and the add button.
// ProductDetails is the dialog over the window, ProductDetailsMobile the phone page. Both show their
// placeholder until the catalogue has the item's details, read every choice from the order engine
// and never ask the server themselves: the add button starts the engine's add.

#include "providers/text_controller.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QToolButton;
class QPushButton;
class QStackedLayout;
class QLabel;
struct CatalogueScreens;

class ProductDetailsView : public QWidget
{
    Q_OBJECT

public:
    ~ProductDetailsView() override;

    bool isPlaceholderShown() const;
    QPushButton* addButton() const { return m_addButton; }
    // The note of this opening.
    TextController& note() { return m_note; }
    // Runs the add button's checks and, when they pass, starts the add.
    void onAddPressed();

protected:
    ProductDetailsView(const CatalogueScreens& screens, bool phone, QWidget* parent);
    void resizeEvent(QResizeEvent* event) override;

    const CatalogueScreens& m_screens;
    const bool m_phone;

private:
    // The width the tiles and the placeholder's blocks are fractions of.
    int windowWidth() const;
    void onCatalogueChanged();
    void buildContent();
    QWidget* buildPlaceholder();
    void refreshMarks();
    void preselect();
    void onQuantityEdited(const QString& text);

    QStackedLayout* m_stack = nullptr;
    QWidget* m_placeholder = nullptr;
    QWidget* m_content = nullptr;
    QString m_builtItemId;
    QString m_preselectedItemId;
    TextController m_note;
    QPushButton* m_addButton = nullptr;
    QLabel* m_count = nullptr;
    // Each tile redraws its mark from the engine's state.
    QList<std::function<void()>> m_markUpdaters;
    // The add has been started and the details are still open.
    bool m_adding = false;
    int m_placeholderWidth = 0;
};

class ProductDetails : public ProductDetailsView
{
    Q_OBJECT

public:
    explicit ProductDetails(const CatalogueScreens& screens, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QToolButton* closeButton() const { return m_close; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* m_close;
};

class ProductDetailsMobile : public ProductDetailsView
{
    Q_OBJECT

public:
    explicit ProductDetailsMobile(const CatalogueScreens& screens, QWidget* parent = nullptr);
};
