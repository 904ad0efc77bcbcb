/*
 * Turns keyed clips into bone matrices for skinning. A pose starts from bindPose() or other full
 * data, sample() overwrites the keyed parts, blendPoses() can mix in a second pose, and
 * skinMatrices() walks the hierarchy to produce the result. Poses, bones and matrices are matched
 * by bone index throughout, and the parent-first order that addBone() enforces lets the hierarchy
 * be resolved in one forward pass.
 */
#include "platform/anim/skeleton.h"

#include <algorithm>
#include <cmath>

namespace crown {

Mat4 BoneTransform::matrix() const {
    // The columns are the rotated axes (as Mat4::trs makes them), written out from the quaternion.
    const float x = rotation.x, y = rotation.y, z = rotation.z, w = rotation.w;
    Mat4 m;
    // The first index is the column. The formula needs a unit quaternion: for a quarter turn about
    // y, y and w are both about 0.707, so column 0 becomes (0, 0, -1) and x points along -z.
    m.m[0][0] = 1 - 2 * (y * y + z * z), m.m[0][1] = 2 * (x * y + w * z), m.m[0][2] = 2 * (x * z - w * y);
    m.m[1][0] = 2 * (x * y - w * z), m.m[1][1] = 1 - 2 * (x * x + z * z), m.m[1][2] = 2 * (y * z + w * x);
    m.m[2][0] = 2 * (x * z + w * y), m.m[2][1] = 2 * (y * z - w * x), m.m[2][2] = 1 - 2 * (x * x + y * y);
    m.m[3][0] = translation.x, m.m[3][1] = translation.y, m.m[3][2] = translation.z;
    m.m[0][3] = m.m[1][3] = m.m[2][3] = 0;
    m.m[3][3] = 1;
    return m;
}

int Skeleton::addBone(std::string name, int parent, Vec3 translation, Quat rotation) {
    // Accepting only parents that already exist keeps every parent's index below its child's,
    // which skinMatrices() relies on.
    if (parent < -1 || parent >= boneCount()) return -1;
    Bone b{std::move(name), parent, {translation, rotation.normalized()}};
    // The parent's model-space bind is already complete, so one product covers the whole chain
    // above the bone. The three arrays grow together and share the bone's index; the bone is moved
    // last because its bind is still read here.
    bindModel.push_back(parent < 0 ? b.bind : bindModel[static_cast<size_t>(parent)] * b.bind);
    inverseBinds.push_back(bindModel.back().inverse());
    bones.push_back(std::move(b));
    return boneCount() - 1;
}

int Skeleton::boneIndex(std::string_view name) const {
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == name) return static_cast<int>(i);
    return -1;
}

BoneChannel& AnimationClip::channel(int bone) {
    for (BoneChannel& c : channels)
        if (c.bone == bone) return c;
    // Adding a channel may reallocate the array, so a reference from an earlier call must not be
    // kept across this one.
    channels.push_back({bone, {}, {}});
    return channels.back();
}

namespace {

// The key pair around `t` and the factor between them; keys must not be empty.
template <class Key>
void bracket(const std::vector<Key>& keys, float t, size_t& a, size_t& b, float& f) {
    // Finds the first key later than t, so a time exactly on a key selects that key as the start
    // of the pair. With keys at 0, 0.5 and 1 and t = 0.6, a is 1, b is 2 and f is 0.2.
    auto after = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
    if (after == keys.begin()) {
        // Before the first key, and likewise after the last, both indices name the same key, which
        // tells the caller to copy it without interpolating.
        a = b = 0;
        f = 0;
        return;
    }
    if (after == keys.end()) {
        a = b = keys.size() - 1;
        f = 0;
        return;
    }
    b = static_cast<size_t>(after - keys.begin());
    a = b - 1;
    float span = keys[b].time - keys[a].time;
    f = span > 0 ? (t - keys[a].time) / span : 0;
}

// Normalised lerp the short way round, as the engine's lerp(Quat) but inlined: it runs for every keyed bone of
// every soldier each frame.
inline Quat nlerp(const Quat& a, const Quat& b, float f) {
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation, so a negative dot product flips b to take the shorter arc.
    // It also keeps the sum of two unit quaternions well away from zero length before the division
    // below.
    float fb = d < 0 ? -f : f;
    float fa = 1 - f;
    Quat q{a.x * fa + b.x * fb, a.y * fa + b.y * fb, a.z * fa + b.z * fb, a.w * fa + b.w * fb};
    float inv = 1 / std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}

}  // namespace

void AnimationClip::sample(float seconds, std::span<BoneTransform> pose) const {
    float t = seconds;
    if (loop && length > 0) {
        t = std::fmod(t, length);
        // fmod keeps the sign of its input, so a negative time is moved up by one length: -0.25 in
        // a clip of length 1 samples at 0.75.
        if (t < 0) t += length;
    }
    sampleWithin(t, pose);
}

void AnimationClip::sampleWithin(float t, std::span<BoneTransform> pose) const {
    for (const BoneChannel& c : channels) {
        // Channels for bones beyond the pose are skipped, so a shorter pose can be sampled.
        if (c.bone < 0 || static_cast<size_t>(c.bone) >= pose.size()) continue;
        BoneTransform& out = pose[static_cast<size_t>(c.bone)];
        size_t a, b;
        float f;
        // Rotation and translation are keyed separately; a bone with only rotation keys keeps the
        // translation already in the pose.
        if (!c.rotations.empty()) {
            bracket(c.rotations, t, a, b, f);
            out.rotation = a == b ? c.rotations[a].value : nlerp(c.rotations[a].value, c.rotations[b].value, f);
        }
        if (!c.translations.empty()) {
            bracket(c.translations, t, a, b, f);
            out.translation =
                a == b ? c.translations[a].value : lerp(c.translations[a].value, c.translations[b].value, f);
        }
    }
}

const AnimationClip* Rig::clip(std::string_view name) const {
    for (const AnimationClip& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

RigLibrary& RigLibrary::instance() {
    static RigLibrary library;
    return library;
}

void RigLibrary::add(std::string name, std::shared_ptr<const Rig> rig) {
    for (auto& [known, held] : rigs)
        if (known == name) {
            // Holders of the replaced rig keep it alive through their own shared pointers; only
            // later lookups get the new one.
            held = std::move(rig);
            return;
        }
    rigs.emplace_back(std::move(name), std::move(rig));
}

std::shared_ptr<const Rig> RigLibrary::find(std::string_view name) const {
    for (auto& [known, held] : rigs)
        if (known == name) return held;
    return nullptr;
}

void RigLibrary::clear() {
    rigs.clear();
}

void bindPose(const Skeleton& skeleton, std::span<BoneTransform> pose) {
    for (int i = 0; i < skeleton.boneCount() && static_cast<size_t>(i) < pose.size(); ++i)
        pose[static_cast<size_t>(i)] = skeleton.bone(i).bind;
}

void blendPoses(std::span<const BoneTransform> from, std::span<BoneTransform> into, float weight) {
    size_t n = std::min(from.size(), into.size());
    for (size_t i = 0; i < n; ++i) {
        into[i].translation = lerp(from[i].translation, into[i].translation, weight);
        // nlerp() does not limit its factor, so the weight is clamped to keep the rotation between
        // the two poses.
        into[i].rotation = nlerp(from[i].rotation, into[i].rotation, std::clamp(weight, 0.0f, 1.0f));
    }
}

void skinMatrices(const Skeleton& skeleton, std::span<const BoneTransform> pose, std::span<BoneTransform> model,
                  std::span<Mat4> skin) {
    // The shortest span sets the count, so no span is written past its end.
    size_t n = std::min({static_cast<size_t>(skeleton.boneCount()), pose.size(), model.size(), skin.size()});
    for (size_t i = 0; i < n; ++i) {
        int parent = skeleton.bone(static_cast<int>(i)).parent;
        // Parents come before their children, so the parent's model transform is already this frame's.
        model[i] = parent < 0 ? pose[i] : model[static_cast<size_t>(parent)] * pose[i];
        // The inverse bind takes a vertex into the bone's own space and the model transform brings
        // it back out animated, so a pose equal to the bind pose gives identity up to rounding.
        skin[i] = (model[i] * skeleton.inverseBind(static_cast<int>(i))).matrix();
    }
}

}  // namespace crown
