#pragma once

// libgsf objects held for a scope, and the library's set-up before first use.
// Users link libgsf themselves.
#include <gsf/gsf-utils.h>

#include <mutex>

template <typename T> struct TGsfObject {
    T* Object;
    explicit TGsfObject(T* pObject) : Object(pObject) {}
    ~TGsfObject()
    {
        if (Object)
            g_object_unref(Object);
    }
    TGsfObject(const TGsfObject&) = delete;
    TGsfObject& operator=(const TGsfObject&) = delete;
};

inline void EnsureGsfInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}
