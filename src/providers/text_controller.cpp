/*
 * Stores input text and signals only real changes, so two-way bindings settle.
 */
#include "providers/text_controller.h"

void TextController::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged(m_text);
}
