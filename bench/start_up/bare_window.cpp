// The yardstick of the start-up bench: the least a Qt Widgets program does to show a window, a
// 1280 x 800 window with one label. It prints the same line as the terminal's first-card mark when
// the label is first painted, and exits.

#include "app/start_up_mark.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace {

class MarkedLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QLabel::paintEvent(event);
        if (m_marked)
            return;
        m_marked = true;
        markFirstPaintForStartUpBench();
    }

private:
    bool m_marked = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new MarkedLabel(QStringLiteral("Bare window")));
    window.resize(1280, 800);
    window.show();
    return QApplication::exec();
}
