#pragma once

#include <QObject>
#include <QString>

// The text of one input field, owned by a screen or a provider; the field shows it and writes it back.
class TextController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    using QObject::QObject;

    QString text() const { return m_text; }
    void setText(const QString& text);
    void clear() { setText({}); }

signals:
    void textChanged(const QString& text);

private:
    QString m_text;
};
