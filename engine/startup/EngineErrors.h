// The exception classes of the engine. Each is an xException that differs only by
// its class, so that callers can catch one area's failures:
//   xFieldError, xTableError, xDBError (database and name resolution),
//   xMethodError (calculated fields), xLinkError, xTriggerError, xFeatureError,
//   xZelkovaError (the engine's own SQL variables).
#pragma once

#include "base/errors/xException.h"

namespace qmx
{

class xFieldError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

class xTableError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

class xDBError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

class xMethodError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

class xLinkError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

class xTriggerError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

class xFeatureError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

class xZelkovaError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

} // namespace qmx
