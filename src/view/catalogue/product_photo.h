#pragma once

// An item's photo from the server, filling its box (cropped to cover it) with the top corners rounded.
// A grey box shows while it loads; an error icon when it cannot be had or the address is empty.

#include <QImage>
#include <QPointer>
#include <QWidget>

class ProductPhoto : public QWidget
{
    Q_OBJECT

public:
    // height 0: as high as the photo is at the widget's width (the details' photo).
    ProductPhoto(const QString& url, int height, int radius, QWidget* parent = nullptr);

    // Shows the photo at url instead, loading it anew; the load of the last one, if unfinished, stops.
    void setUrl(const QString& url);

    enum class State { Loading, Shown, Failed };
    State state() const { return m_state; }

    bool hasHeightForWidth() const override { return m_fixedHeight == 0; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void finished(bool shown);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QObject> m_loader;
    QString m_url;
    QImage m_image;
    int m_fixedHeight;
    int m_radius;
    State m_state = State::Loading;
};
