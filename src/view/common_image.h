#pragma once

#include <QLabel>
#include <QPointer>

// A 59 by 59 network image with corners rounded at 6, kept in a disk cache. The placeholder shows while it
// loads and when it cannot be loaded. Only http and https addresses are fetched, and only images of
// modest size are decoded, since the addresses come from server data.
class CommonImage : public QLabel
{
    Q_OBJECT
public:
    static constexpr int side = 59;

    explicit CommonImage(const QString& url, QWidget* parent = nullptr);
    ~CommonImage() override;

    bool isLoaded() const { return m_loaded; }

signals:
    // The image is shown, or it could not be loaded and the placeholder stays.
    void finished(bool loaded);

private:
    bool m_loaded = false;
};

QWidget* commonImage(const QString& url);
