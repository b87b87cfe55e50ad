# A head that morphs, as Blender writes it: a smooth low-poly sphere "Face"
# with a Basis and two shape keys, Smile (the mouth's corners up and out)
# and Blink (the few vertices of the eyelids down), skinned by an armature of
# three bones (Neck, Head, Jaw), and one clip, Talk, 1.5 s at 24 fps, in
# which Smile goes 0.25 -> 1 -> 0 -> 0.25, Blink later 0 -> 1 -> 0, and Jaw
# opens a little. The exporter writes the keys' values at frame 0 as the
# mesh's default weights: Smile rests at 0.25, Blink at 0. The files:
#   face.glb             the skinned face: morph targets with normals, and
#                        one animation Talk of joints and weights
#   face-unskinned.glb   the same face without the armature: Talk of
#                        weights alone, a prop that morphs without a skin
#   face-reference.json  what Blender itself evaluates for a few frames of
#                        Talk: the shape keys' values, and the vertices with
#                        the shape keys applied and the armature left out,
#                        in glTF's axes (x, z, -y), in Blender's vertex order
#                        (keys: fps, targetNames, defaultWeights, basis,
#                        frames[]: frame, time, weights, positions)
# The exporter may split and reorder vertices, so a test matches a glTF
# vertex to Blender's by its basis position (the reference's "basis"), not
# by index. The tests load the files Blender wrote, beside this script;
# scripts/blender-fixtures.sh makes them again:
#   blender -b --factory-startup --python face.py -- FOLDER
import json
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
# The exporter writes a key's time as frame / fps: Talk starts at frame 0 so
# that its glTF time starts at 0.
scene.frame_start, scene.frame_end = 0, 36

# The armature: Neck under the head, Head up through it, Jaw forward (-y is
# the front in Blender, +z in glTF) from the middle of the head.
armature = add_armature(scene, "Rig", (("Neck", (0, 0, 0.8), (0, 0, 1.2), None),
                                      ("Head", (0, 0, 1.2), (0, 0, 2.0), "Neck"),
                                      ("Jaw", (0, 0, 1.45), (0, -0.45, 1.25), "Head")))

# The face: a sphere of radius 0.5 about (0, 0, 1.5), 9 rings of 16 between
# the poles, without UVs and smooth, so that the exporter need not split its
# vertices. Made here vertex by vertex: bmesh's create_uvsphere orders its
# faces differently at each run, and so would the exported triangles.
mesh = bpy.data.meshes.new("Face")
face = bpy.data.objects.new("Face", mesh)
scene.collection.objects.link(face)
shape = bmesh.new()
segments, rings = 16, 9
top = shape.verts.new((0, 0, 2.0))
rows = []
for r in range(1, rings + 1):
    polar = math.pi * r / (rings + 1)
    # Half a segment off -y, so that the front's vertices pair left and right.
    rows.append([shape.verts.new((0.5 * math.sin(polar) * math.sin(azimuth),
                                  -0.5 * math.sin(polar) * math.cos(azimuth),
                                  1.5 + 0.5 * math.cos(polar)))
                 for azimuth in (2 * math.pi * (s + 0.5) / segments for s in range(segments))])
bottom = shape.verts.new((0, 0, 1.0))
for s in range(segments):
    t = (s + 1) % segments
    # Counterclockwise seen from outside.
    shape.faces.new((top, rows[0][s], rows[0][t]))
    for r in range(rings - 1):
        shape.faces.new((rows[r][s], rows[r + 1][s], rows[r + 1][t], rows[r][t]))
    shape.faces.new((bottom, rows[-1][t], rows[-1][s]))
shape.to_mesh(mesh)
shape.free()
for polygon in mesh.polygons:
    polygon.use_smooth = True

# The shape keys: each moves its own vertices, on the front (y < 0).
face.shape_key_add(name="Basis", from_mix=False)
smile = face.shape_key_add(name="Smile", from_mix=False)
blink = face.shape_key_add(name="Blink", from_mix=False)
smiled, blinked = [], []
for v in mesh.vertices:
    x, y, z = v.co
    if y < -0.2 and 1.15 < z < 1.45 and abs(x) > 0.1:  # the mouth's corners
        smile.data[v.index].co = (x * 1.15, y, z + 0.08)
        smiled.append(v.index)
    elif y < -0.3 and 1.6 < z < 1.7 and abs(x) < 0.3:  # the eyelids
        blink.data[v.index].co = (x, y + 0.02, z - 0.1)
        blinked.append(v.index)
assert smiled and blinked and len(blinked) < len(smiled), (smiled, blinked)

groups = {name: face.vertex_groups.new(name=name) for name in ("Neck", "Head", "Jaw")}
for v in mesh.vertices:
    x, y, z = v.co
    up = min(max((z - 1.05) / 0.2, 0.0), 1.0)  # Neck below 1.05, Head above 1.25
    jaw = 0.6 if y < -0.1 and z < 1.45 else 0.0  # the chin and mouth follow Jaw
    if up < 1:
        groups["Neck"].add([v.index], (1 - up) * (1 - jaw), "REPLACE")
    if up > 0:
        groups["Head"].add([v.index], up * (1 - jaw), "REPLACE")
    if jaw:
        groups["Jaw"].add([v.index], jaw, "REPLACE")
face.parent = armature
face.modifiers.new("Skin", "ARMATURE").object = armature

# Talk is two actions, as Blender keeps them: the bones' on the armature,
# the shape keys' on the mesh's shape-key datablock. Each lies in an NLA
# track named Talk: the exporter merges same-named tracks into one glTF
# animation. The keys are linear, so that glTF's linear interpolation gives
# Blender's values between keys too.
def linear(action):
    for fcurve in action.fcurves:
        for point in fcurve.keyframe_points:
            point.interpolation = "LINEAR"

def lay_in_track(animation_data, action):
    track = animation_data.nla_tracks.new()
    track.name = "Talk"
    track.strips.new(action.name, 0, action)
    animation_data.action = None

armature.animation_data_create()
bones_action = bpy.data.actions.new("Talk")
armature.animation_data.action = bones_action
jaw_bone = armature.pose.bones["Jaw"]
jaw_bone.rotation_mode = "QUATERNION"
for frame, degrees in ((0, 0), (18, 15), (36, 0)):
    half = math.radians(degrees) / 2
    jaw_bone.rotation_quaternion = (math.cos(half), math.sin(half), 0, 0)
    jaw_bone.keyframe_insert("rotation_quaternion", frame=frame)
linear(bones_action)
lay_in_track(armature.animation_data, bones_action)
jaw_bone.rotation_quaternion = (1, 0, 0, 0)

keys = mesh.shape_keys
keys.animation_data_create()
shapes_action = bpy.data.actions.new("TalkShapes")
keys.animation_data.action = shapes_action
for block, keyed in ((smile, ((0, 0.25), (12, 1), (24, 0), (36, 0.25))),
                     (blink, ((18, 0), (24, 1), (30, 0)))):
    for frame, value in keyed:
        block.value = value
        block.keyframe_insert("value", frame=frame)
linear(shapes_action)
lay_in_track(keys.animation_data, shapes_action)

# The reference, from Blender's own evaluation with the armature off.
frames = (0, 6, 12, 24, 27)
names = [block.name for block in keys.key_blocks[1:]]
def gltf_axes(co):
    return [round(co.x, 6), round(co.z, 6), round(-co.y, 6)]

face.modifiers["Skin"].show_viewport = False
reference = {"fps": scene.render.fps, "targetNames": names,
             "basis": [gltf_axes(v.co) for v in keys.key_blocks["Basis"].data], "frames": []}
for frame in frames:
    scene.frame_set(frame)
    evaluated = face.evaluated_get(bpy.context.evaluated_depsgraph_get())
    reference["frames"].append({
        "frame": frame, "time": frame / scene.render.fps,
        "weights": [round(keys.key_blocks[n].value, 6) for n in names],
        "positions": [gltf_axes(v.co) for v in evaluated.data.vertices]})
face.modifiers["Skin"].show_viewport = True
# The exporter goes to frame 0 before it writes the mesh: its default
# weights are Talk's values there.
reference["defaultWeights"] = reference["frames"][0]["weights"]
with open(f"{folder}/face-reference.json", "w") as out:
    json.dump(reference, out, separators=(",", ":"))
    out.write("\n")

def export(name, skins):
    bpy.ops.export_scene.gltf(filepath=f"{folder}/{name}", export_format="GLB", export_animations=True,
                              export_nla_strips=True, export_skins=skins, export_apply=False,
                              export_morph=True, export_morph_normal=True, export_morph_tangent=False)

export("face.glb", True)
# Without the armature: the face alone, its shape keys' Talk left.
face.modifiers.remove(face.modifiers["Skin"])
face.parent = None
skeleton = armature.data
bpy.data.objects.remove(armature)
bpy.data.armatures.remove(skeleton)
bpy.data.actions.remove(bones_action)
face.vertex_groups.clear()
export("face-unskinned.glb", False)
