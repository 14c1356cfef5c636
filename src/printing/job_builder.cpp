/*
 * Collects the bytes of one print job, element by element. The constructor selects profile and
 * code table or records an error; the adding methods append only while ok() holds, and finish()
 * uses the same test to return a composed or a failed job.
 */
#include "printing/job_builder.h"

using namespace Qt::StringLiterals;

JobBuilder::JobBuilder(escpos::Paper paper, QStringView profileName, QStringView codeTable)
{
    std::optional<escpos::CapabilityProfile> profile = escpos::CapabilityProfile::load(profileName);
    if (!profile) {
        m_error = u"the printer profile "_s + profileName + u" is unknown";
        // m_generator stays empty on this path, so a method must test ok() before using it.
        return;
    }
    m_generator.emplace(paper, std::move(*profile));
    // The table selection becomes the job's first bytes, ahead of any text.
    if (const std::optional<QByteArray> selection = m_generator->setGlobalCodeTable(codeTable))
        m_bytes = *selection;
    else
        m_error = u"the printer profile %1 has no code table %2"_s.arg(profileName, codeTable);
}

void JobBuilder::text(const QString& text, const escpos::Style& style)
{
    if (ok())
        m_bytes += m_generator->text(text, style);
}

void JobBuilder::row(const std::vector<escpos::Column>& columns)
{
    if (ok())
        m_bytes += m_generator->row(columns);
}

void JobBuilder::rule()
{
    if (ok())
        m_bytes += m_generator->rule();
}

void JobBuilder::fullWidthRule()
{
    if (ok())
        m_bytes += m_generator->fullWidthRule();
}

void JobBuilder::blank()
{
    if (ok())
        m_bytes += m_generator->emptyLines(1);
}

void JobBuilder::drawer()
{
    if (ok())
        m_bytes += m_generator->drawer();
}

escpos::Column JobBuilder::encoded(const QString& text, int width, const escpos::Style& style)
{
    // The text is converted to the code page here, unlike in Column::encoded(), which takes
    // finished bytes.
    return escpos::Column::text(text, width, style);
}

ComposedJob JobBuilder::finish() const
{
    // A job without elements still counts as composed, holding just the table selection.
    return ok() ? ComposedJob::composed(m_bytes) : ComposedJob::failed(m_error);
}
