#pragma once

#include "platform/core/GameObject.h"

// Shows or hides a referenced object; nothing when the reference reads as none.
inline void SetShown(const tw::Ref<tw::GameObject>& object, bool shown) {
    if (tw::GameObject* o = object.Get()) {
        o->SetActive(shown);
    }
}
