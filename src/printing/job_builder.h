#pragma once

// A print job under way, shared by the compositions: its generator, its bytes so far and the first failure, after
// which nothing more is added.

#include "printing/composed_job.h"
#include "printing/escpos_generator.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

class JobBuilder
{
public:
    // Starts the job with the selection of the profile's code table.
    JobBuilder(escpos::Paper paper, QStringView profileName, QStringView codeTable);

    void text(const QString& text, const escpos::Style& style = {});
    void row(const std::vector<escpos::Column>& columns);
    void rule();
    void fullWidthRule();
    void blank();
    void drawer();
    // An amount cell: the text in the job's code page, as every other text. The job selects WPC1252, under which
    // UTF-8 bytes would print a pound sign as "Â£" and a euro sign as "â‚¬", and could be cut inside a character by
    // the cell's capacity.
    escpos::Column encoded(const QString& text, int width, const escpos::Style& style = {});

    ComposedJob finish() const;

private:
    bool ok() const { return m_error.isEmpty(); }

    std::optional<escpos::Generator> m_generator;
    QByteArray m_bytes;
    QString m_error;
};
