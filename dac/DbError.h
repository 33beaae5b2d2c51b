#pragma once
// The error object that a connection's OnError event receives: the engine error it wraps is InnerError.
#include "sqlite/LiteError.h"

class EDbError : public EDAError {
public:
    EDbError(const ESQLiteError &inner) : EDAError(inner.ErrorCode(), inner.Message()), FInnerError(&inner)
    {
        SetComponent(inner.Component());
    }
    const ESQLiteError *InnerError() const { return FInnerError; }
    bool IsFatalError() const override { return FInnerError->IsFatalError(); }
    bool IsKeyViolation() const override { return FInnerError->IsKeyViolation(); }

private:
    const ESQLiteError *FInnerError;
};
