# A character with several clips, as Blender writes it: an armature of three
# bones (Root, Spine, Arm) skinning a tube with an arm, and three actions,
# Walk, Wave and Idle, each its own NLA track, exported as one binary glTF
# file whose animations are the actions (walker.glb); and the same character
# with Wave alone, its only action (walker-wave.glb), a reference for the
# clip played from the timeline of the first. The tests load the files
# Blender wrote, beside this script; scripts/blender-fixtures.sh makes them
# again:
#   blender -b --factory-startup --python walker.py -- FOLDER
import math
import os
import sys

import bmesh
import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from armature import add_armature  # noqa: E402 (beside this script)

folder = sys.argv[sys.argv.index("--") + 1]
bpy.ops.wm.read_factory_settings(use_empty=True)
scene = bpy.context.scene
scene.render.fps = 24

# The armature: Root stands at the origin, Spine above it, Arm out to +x.
armature = add_armature(scene, "Walker", (("Root", (0, 0, 0), (0, 0, 1), None),
                                         ("Spine", (0, 0, 1), (0, 0, 2), "Root"),
                                         ("Arm", (0, 0, 1.8), (1.2, 0, 1.8), "Spine")))

# The skin: a tube 2 high in 8 rings, and an arm tube along x.
mesh = bpy.data.meshes.new("Body")
body = bpy.data.objects.new("Body", mesh)
scene.collection.objects.link(body)
shape = bmesh.new()
segments, rings = 12, 9
def tube(start, axis, length, radius, count):
    rows = []
    for r in range(count):
        row = []
        for s in range(segments):
            a = 2 * math.pi * s / segments
            offset = (radius * math.cos(a), radius * math.sin(a))
            if axis == "z":
                p = (start[0] + offset[0], start[1] + offset[1], start[2] + length * r / (count - 1))
            else:
                p = (start[0] + length * r / (count - 1), start[1] + offset[0], start[2] + offset[1])
            row.append(shape.verts.new(p))
        rows.append(row)
    for r in range(count - 1):
        for s in range(segments):
            t = (s + 1) % segments
            shape.faces.new((rows[r][s], rows[r][t], rows[r + 1][t], rows[r + 1][s]))
tube((0, 0, 0), "z", 2.0, 0.3, rings)
tube((0.25, 0, 1.8), "x", 1.0, 0.1, 5)
shape.to_mesh(mesh)
shape.free()

groups = {name: body.vertex_groups.new(name=name) for name in ("Root", "Spine", "Arm")}
for v in mesh.vertices:
    z = v.co.z
    if v.index >= segments * rings:  # the arm's, made after the body's
        groups["Arm"].add([v.index], 1.0, "REPLACE")
    else:
        up = min(max((z - 0.6) / 0.8, 0.0), 1.0)  # Root below 0.6, Spine above 1.4
        if up < 1:
            groups["Root"].add([v.index], 1 - up, "REPLACE")
        if up > 0:
            groups["Spine"].add([v.index], up, "REPLACE")
body.parent = armature
body.modifiers.new("Skin", "ARMATURE").object = armature

# The actions, each keyed on whole frames and laid in an NLA track of its own.
def rotation(axis, degrees):
    half = math.radians(degrees) / 2
    s = math.sin(half)
    return (math.cos(half), axis[0] * s, axis[1] * s, axis[2] * s)

clips = {
    "Walk": [(1, {"Root": ((0, 0, 0), rotation((0, 0, 1), 0)), "Spine": rotation((0, 1, 0), -10)}),
             (13, {"Root": ((0, 0, 0.15), rotation((0, 0, 1), 15)), "Spine": rotation((0, 1, 0), 10)}),
             (25, {"Root": ((0, 0, 0), rotation((0, 0, 1), 0)), "Spine": rotation((0, 1, 0), -10)})],
    "Wave": [(1, {"Arm": rotation((1, 0, 0), 0)}),
             (7, {"Arm": rotation((1, 0, 0), 60)}),
             (13, {"Arm": rotation((1, 0, 0), -20)}),
             (19, {"Arm": rotation((1, 0, 0), 60)})],
    "Idle": [(1, {"Spine": rotation((1, 0, 0), 0)}),
             (21, {"Spine": rotation((1, 0, 0), 25)}),
             (41, {"Spine": rotation((1, 0, 0), 0)})],
}
armature.animation_data_create()
for name, keys in clips.items():
    action = bpy.data.actions.new(name)
    armature.animation_data.action = action
    for frame, poses in keys:
        for bone, pose in poses.items():
            pose_bone = armature.pose.bones[bone]
            pose_bone.rotation_mode = "QUATERNION"
            if isinstance(pose[0], tuple):
                pose_bone.location, pose_bone.rotation_quaternion = pose
                pose_bone.keyframe_insert("location", frame=frame)
            else:
                pose_bone.rotation_quaternion = pose
            pose_bone.keyframe_insert("rotation_quaternion", frame=frame)
    track = armature.animation_data.nla_tracks.new()
    track.name = name
    track.strips.new(name, 1, action)
    armature.animation_data.action = None
for pose_bone in armature.pose.bones:
    pose_bone.location = (0, 0, 0)
    pose_bone.rotation_quaternion = (1, 0, 0, 0)

def export(name):
    bpy.ops.export_scene.gltf(filepath=f"{folder}/{name}", export_format="GLB", export_animations=True,
                              export_nla_strips=True, export_skins=True, export_apply=False)

export("walker.glb")
# Wave alone: the other actions and their tracks removed.
for track in list(armature.animation_data.nla_tracks):
    if track.name != "Wave":
        armature.animation_data.nla_tracks.remove(track)
for name in ("Walk", "Idle"):
    bpy.data.actions.remove(bpy.data.actions[name])
export("walker-wave.glb")
