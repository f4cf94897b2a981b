-- Where the rifle points.
function Aim(self)
	return self.RotAngle
end
