#pragma once

// Stores a different value and tells so: false when it was there already.
template <class T> bool Assign(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}
