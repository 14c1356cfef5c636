#pragma once

// Helpers to write expected ESC/POS jobs as hex, and to compare jobs so that a failure shows where they part.

#include "printing/capability_profile.h"

#include <QByteArray>
#include <QTest>

// Hex text with blanks between bytes; "nn" stands for the code table of the profile "default" ("UTF-8").
inline QByteArray hex(const char* text, int codeTable = escpos::codeTableUtf8OfDefaultProfile)
{
    QByteArray digits(text);
    digits.replace("nn", QByteArray::number(codeTable, 16).rightJustified(2, '0'));
    digits.replace(' ', QByteArray());
    return QByteArray::fromHex(digits);
}

#define COMPARE_BYTES(actual, expected) QCOMPARE(QByteArray(actual).toHex(' '), QByteArray(expected).toHex(' '))
