#pragma once

namespace qmx
{

// Marker base of classes whose objects must never be copied.
class noncopyable
{
public:
    noncopyable() = default;
    noncopyable(const noncopyable&) = delete;
    noncopyable& operator=(const noncopyable&) = delete;
    virtual ~noncopyable() {}
};

} // namespace qmx
