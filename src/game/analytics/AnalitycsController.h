#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/services/Analytics.h"
#include "platform/text/UtcTime.h"

#include <cstdint>
#include <string>
#include <string_view>

// Reports sessions and battle progression to the platform's two analytics SDKs. One instance lives from
// the first scene load to the end of the run, kept across scene loads; the copy each reload brings along
// removes itself at creation.
class AnalitycsController : public tw::Component {
public:
    enum class E_ProgressionStatus : std::int32_t { Undefined = 0, Start = 1, Complete = 2, Fail = 3 };

    inline static tw::Ref<AnalitycsController> m_Instance;
    int m_SessionNumber = 0;
    tw::UtcTime m_SessionStartTime;
    bool bSessionStarted = false;

    static constexpr const char* SESSION_NUM_SAVE_KEY = "SessionNum";
    static constexpr const char* LAST_SESSION_TIME_SAVE_KEY = "LastSessionTime";
    // From this stored count on, no session events are sent (the counter keeps counting).
    static constexpr int SESSION_EVENT_LIMIT = 100;

    void Awake() override;
    void Start() override;
    void OnDisable() override;
    void OnApplicationQuit() override;

    void OnAnalyticsReady();
    void SessionStarted();
    void SessionEnded();
    void CallProgressionEvent(E_ProgressionStatus progressionStatus, std::string_view progression);

    static void Reflect(tw::TypeBuilder<AnalitycsController>& t);

private:
    // The publisher SDK, when it exists and reports itself initialised.
    tw::IPublisherAnalytics* ReadyPublisher() const;
    bool IsTheInstance() const { return m_Instance.Get() == this; }

    tw::IPublisherAnalytics::HandlerId m_ReadyHandler = 0;
    tw::IPublisherAnalytics* m_SubscribedTo = nullptr;
};
