#pragma once

namespace tw {

// Bullet's memory from here on comes from free lists by size that keep what Bullet frees for its next
// request of that size (the broad phase's tree nodes, the pair cache's arrays, the shapes and objects of
// colliders made and destroyed during play), so a world that has reached its working size allocates no more.
// Called by every physics world before it makes its Bullet parts; the first call installs it. Memory Bullet
// took before that is still handed back to the heap as Bullet's own allocator would.
void UseBulletFreeLists();

} // namespace tw
