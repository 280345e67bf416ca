// The reference-counted base of every public object and the small value interfaces that the other
// public interfaces hand out: failure reports, text, bytes, collections, entries and dictionaries.
//
// Hosts compiled against this header call these operations through the virtual table, so their order
// is fixed (Itanium C++ ABI, x86-64): IRef's retain is slot 0, release slot 1, the destructor's two
// entries follow, then each interface's own operations in the order declared here. Host callback
// interfaces, which are not reference counted, start with their destructor's two entries instead.
//
// Ownership: a factory or a getter with an out-parameter hands the caller one reference of its own,
// which the caller releases once. An object the library passes to a host callback is valid for the
// call only; a host that keeps it retains it. retain and release may be called on any thread; the
// value objects are immutable once handed out, except a dictionary, which one thread at a time uses.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vantor/foundation/RCode.h>

namespace vantor {
namespace types {

class IRef {
public:
    // Adds one reference; returns the new count.
    virtual uint32_t retain() = 0;
    // Removes one reference; returns the new count, or 0 once the object has deleted itself.
    virtual uint32_t release() = 0;
    // The object deletes itself through release; hosts never delete it.
    virtual ~IRef() {}
};

// A failure report.
class IResult : public IRef {
public:
    // The public code of the failure.
    virtual RCode code() const = 0;
    // The failure's path inside the library, one line per layer joined by "\n\t"; UTF-8, never
    // null, empty when there is none.
    virtual const char* reason() const = 0;
};

// A read-only UTF-8 text.
class IString : public IRef {
public:
    // Never null; terminated by a zero byte.
    virtual const char* c_str() const = 0;
    // In bytes, without the terminator.
    virtual size_t length() const = 0;
    virtual bool isEmpty() const = 0;
};

// Read-only bytes.
class IMemBlock : public IRef {
public:
    // Null when there is no block.
    virtual const void* data() const = 0;
    virtual size_t size() const = 0;
};

// A read-only list of objects of one interface.
template <class Item>
class ICollection : public IRef {
public:
    virtual size_t count() const = 0;
    // Sets item to null first; 2016 for an index not below count(); else 2000 and item holds one
    // reference for the caller (or stays null for an empty place).
    virtual RCode getItem(size_t index, Item*& item) const = 0;
};

// One name and its value.
class IEntry : public IRef {
public:
    // 2000; name holds one reference for the caller.
    virtual RCode getName(IString*& name) const = 0;
    // 2000; value holds one reference for the caller.
    virtual RCode getValue(IString*& value) const = 0;
};

// Names and values, both UTF-8 C strings; names compare byte by byte, so case matters, and entries
// come in byte order of their names. Not thread-safe while it is changed.
class IDictionary : public IRef {
public:
    // Stores or replaces the value; 2005 for a null name or value.
    virtual RCode set(const char* name, const char* value) = 0;
    // 2005 for a null name; 2008 when there is no entry of that name.
    virtual RCode remove(const char* name) = 0;
    // Sets entry to null first; 2005 for a null name, 2008 for an unknown one; else 2000 and entry
    // holds one reference for the caller.
    virtual RCode getEntry(const char* name, IEntry*& entry) const = 0;
    // Sets entries to null first; on 2000 it holds one reference for the caller to a collection of
    // every entry, in name order.
    virtual RCode getEntries(ICollection<IEntry>*& entries) const = 0;
};

}  // namespace types
}  // namespace vantor
