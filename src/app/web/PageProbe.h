#pragma once

namespace tw {

class GameSession;

// What the browser test reads of the running game in the page, through two functions the page's script
// can call (Module.ccall): tw_read_state(path), a state path's value as JSON text (the same paths as a
// scenario's dumps: "settings.FARM_PRICE_0", "save.m_CoinCount", "/FarmArea0.position"), and
// tw_steer_to(path), the joystick direction "x y distance" from the army's leader towards an object,
// relative to the camera, which the test turns into a real touch drag, and tw_frame_count(), the frames
// shown so far. Read only: nothing here changes the game.
void SetProbedSession(GameSession* session);
void CountProbedFrame();

} // namespace tw
