// Objects that can copy themselves into one another. Copying is a conversation: the
// destination's Assign asks the source to copy itself (AssignTo), so either side may
// know how to handle the pair; when neither does, the conversion error names both.
#pragma once

#include "platform/exceptions.h"

class TPersistent {
public:
    virtual ~TPersistent() = default;

    virtual const char* ClassName() const { return "TPersistent"; }

    // Copies source into this object; a missing source is reported as "nil".
    virtual void Assign(const TPersistent* source) {
        if (source == nullptr) throw EConvertError::CannotAssign("nil", ClassName());
        source->AssignTo(this);
    }

    // Copies this object into dest. The base knows no pair at all.
    virtual void AssignTo(TPersistent* dest) const {
        throw EConvertError::CannotAssign(ClassName(), dest->ClassName());
    }
};
