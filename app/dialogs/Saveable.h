#pragma once

// An object edited in a dialog: property writers store through Store, which
// marks it changed when the value differs, and close handlers ask
// IsChanged to know whether there is anything to save.
class CSaveable {
public:
    virtual ~CSaveable() = default;

    bool IsChanged() const { return m_changed; }

protected:
    // Writes the value; a different one marks the object changed. True when
    // it differed.
    template <class T> bool Store(T& field, const T& value)
    {
        if (field == value)
            return false;
        field = value;
        m_changed = true;
        return true;
    }

private:
    bool m_changed = false;
};
