"""The battle ground's sun: the DirectionalLight that lights every level and casts its shadows."""
import math

# Where the sun stands seen from the field: high, a little behind the player's castle and to the right. The
# renderer's own soft light came from there, so a level keeps its look and gains the shadows.
TOWARDS_SUN = (0.25, 1.0, -0.35)
# With the renderer's ambient light, a surface facing straight up shows its own colour.
INTENSITY = 0.42
COLOR = [1, 1, 1, 1]


def sun_rotation():
    """The rotation whose forward (+z) is the way the light travels: pitched down, then turned about y."""
    x, y, z = (-c for c in TOWARDS_SUN)
    length = math.sqrt(x * x + y * y + z * z)
    x, y, z = x / length, y / length, z / length
    pitch = math.degrees(math.asin(-y))
    yaw = math.degrees(math.atan2(x, z)) % 360
    return [round(pitch, 2), round(yaw, 2), 0]


def sun_fields():
    """The "Sun" entity's keys, for the generator's entity writer."""
    return {"id": "sun", "name": "Sun", "rotation": sun_rotation(),
            "components": [{"type": "DirectionalLight", "fields": {"color": COLOR, "intensity": INTENSITY}}]}
