#pragma once

// Base of the records that a box adapter stores: it fixes the record's type id and name
// once, and lets each record default its value equality (the store's base has no state).

#include "store/box_value.h"

#include <QString>

template<typename Self, int Id> class BoxRecordType : public BoxRecord
{
public:
    static constexpr int TypeId = Id;

    int typeId() const final { return Id; }
    QString typeName() const final { return QString::fromLatin1(Self::TypeName); }

    friend bool operator==(const BoxRecordType&, const BoxRecordType&) { return true; }
};
