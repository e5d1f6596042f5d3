.pragma library

// Angles of the gauges: degrees clockwise from north, the top of the gauge.

function degToRad(degrees) {
    return degrees * Math.PI / 180;
}

// A painter's angle (radians clockwise from east) of a gauge angle.
function painterAngle(degrees) {
    return degToRad(degrees - 90);
}

// The point `radius` from the centre towards the gauge angle.
function pointOnCircle(centreX, centreY, radius, degrees) {
    const angle = degToRad(degrees);
    return { x: centreX + radius * Math.sin(angle), y: centreY - radius * Math.cos(angle) };
}
