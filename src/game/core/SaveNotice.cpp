/*
 * Turns the notices the store leaves behind into one line of text on the HUD. Update takes the
 * waiting notices, TextOf picks the wording, Show fills the label and opens the panel, and IE_Hide
 * closes it after the wait. The panel's own active flag is the only record of whether a notice is
 * up.
 */
#include "game/core/SaveNotice.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/storage/SettingsStore.h"

std::string_view SaveNotice::TextOf(tw::StoreNotice notice) {
    switch (notice) {
    case tw::StoreNotice::SaveFailed:
        return SAVE_FAILED_TEXT;
    case tw::StoreNotice::DamagedReplaced:
        return DAMAGED_TEXT;
    case tw::StoreNotice::ReadOnly:
        return READ_ONLY_TEXT;
    case tw::StoreNotice::Unavailable:
        return UNAVAILABLE_TEXT;
    case tw::StoreNotice::SaveMissing:
        return SAVE_MISSING_TEXT;
    }
    // Reached only by a value outside the cases above, so the caller still gets a readable text.
    return SAVE_FAILED_TEXT;
}

void SaveNotice::Start() {
    if (tw::GameObject* panel = m_Panel.Get()) {
        panel->SetActive(false);
    }
}

void SaveNotice::Update() {
    // Notices wait in the store until a HUD takes them: the ones from opening it show on the first frame.
    for (const tw::StoreNotice notice : GetEngine().Settings().TakeNotices()) {
        // With several notices in one frame each replaces the one before, so the last one stays on
        // screen.
        Show(TextOf(notice));
    }
}

void SaveNotice::Show(std::string_view text) {
    if (tw::UIText* label = m_Text.Get()) {
        label->SetText(std::string(text));
    }
    if (tw::GameObject* panel = m_Panel.Get()) {
        panel->SetActive(true);
    }
    // A newer notice replaces the one on screen and gets the full time.
    StopCoroutine<&SaveNotice::IE_Hide>();
    // Had the older wait kept running, a notice at 0 s and another at 3 s, 4 seconds each, would
    // both vanish at 4 s; this way the second stays until 7 s.
    StartCoroutine<&SaveNotice::IE_Hide>(m_Duration);
}

bool SaveNotice::IsShown() const {
    const tw::GameObject* panel = m_Panel.Get();
    return panel != nullptr && panel->ActiveSelf();
}

// The label keeps its last text after the panel is hidden, so the panel decides whether there is
// any text to report.
std::string SaveNotice::ShownText() const {
    const tw::UIText* label = m_Text.Get();
    return IsShown() && label != nullptr ? label->m_Text : std::string();
}

tw::Routine SaveNotice::IE_Hide(float seconds) {
    co_await tw::WaitForSecondsRealtime(seconds);
    // Looked up after the wait, not before it, because the panel may have gone in the meantime.
    if (tw::GameObject* panel = m_Panel.Get()) {
        panel->SetActive(false);
    }
}

void SaveNotice::Reflect(tw::TypeBuilder<SaveNotice>& t) {
    t.Field("m_Panel", &SaveNotice::m_Panel);
    t.Field("m_Text", &SaveNotice::m_Text);
    t.Field("m_Duration", &SaveNotice::m_Duration).Range(0.1, 60);
}
