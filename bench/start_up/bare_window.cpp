// The yardstick of the start-up bench: the least a Qt Widgets program does to show a window, a
// 1280 x 800 window with one label. It prints the same line as the terminal's first-card mark when
// the label is first painted, and exits.

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdio>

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
        // After the paint has reached the window, as the terminal's mark is.
        QMetaObject::invokeMethod(
            qApp,
            [] {
                std::fputs("first product card painted\n", stderr);
                std::fflush(stderr);
                // The bench reads the memory of the process before it lets it go: at the end of its input.
                while (std::fgetc(stdin) != EOF) { }
                QCoreApplication::exit(0);
            },
            Qt::QueuedConnection);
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
