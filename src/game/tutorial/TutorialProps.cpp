/*
 * Exposes the fields of a tutorial step to reflection by name, with both distances limited to 0
 * through 10000.
 */
#include "game/tutorial/TutorialProps.h"

void TutorialProps::Reflect(tw::RecordBuilder<TutorialProps>& r) {
    r.Field("m_Target", &TutorialProps::m_Target);
    r.Field("m_ShowTargetDistance", &TutorialProps::m_ShowTargetDistance).Range(0.0, 10000.0);
    r.Field("m_PlayerArrowDistance", &TutorialProps::m_PlayerArrowDistance).Range(0.0, 10000.0);
    r.Field("m_TargetArrowOffset", &TutorialProps::m_TargetArrowOffset);
    r.Field("bShowTarget", &TutorialProps::bShowTarget);
}
